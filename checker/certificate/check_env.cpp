// The environment of one check: the relation automata it builds once per distinct expression.
#include "checker/certificate/check_env.hpp"

#include "checker/certificate/track_automata.hpp"
#include "checker/relations/gtt.hpp"

#include <memory>
#include <utility>

namespace quorlin::zep {

bool step_language_empty(Check_env& env, const Tracked_reg& t) {
  if (env.fast_replay()) return t.reg->language_empty();
  t.reg->get();
  return t.reg->built_empty();
}

Check_env::Check_env(const Signature& sig, const Rule_sets& systems, Check_options options)
    : sig_(sig), systems_(systems), gtt_memo_(sig, systems), options_(options),
      zero_(std::make_shared<const Tracked_reg>(
          Tracked_reg{{}, std::make_shared<Lazy_reg>(zero_track_reg())})),
      symbols_(std::make_shared<Symbol_table>()) {}

const std::optional<Rr2_reg>& Check_env::identity_reg() {
  if (!identity_) identity_ = build_rr2_reg(sig_, systems_, r2Eq());
  return *identity_;
}

const std::optional<Rr1_reg>& Check_env::rr1_reg(const Rr1_rel& s) {
  auto it = rr1_memo_.find(s);
  if (it == rr1_memo_.end()) it = rr1_memo_.emplace(s, build_rr1_reg(sig_, systems_, s)).first;
  return it->second;
}

const std::optional<Rr2_reg>& Check_env::rr2_reg(const Rr2_rel& r) {
  auto it = rr2_memo_.find(r);
  if (it == rr2_memo_.end()) it = rr2_memo_.emplace(r, build_rr2_reg(sig_, systems_, r)).first;
  return it->second;
}

namespace {

// Whether both sides of a transducer have rules with arguments, and its rules are half again as
// many as their distinct left sides (symbol and arguments): the copies that closing epsilon
// pairs makes, one per further target.
bool copies_rules_with_arguments(const Gtt& g) {
  std::size_t rules = 0, sides = 0;
  bool args_first = false, args_second = false;
  for (const Ta<Nat, Symbol>* a : {&g.first, &g.second}) {
    const auto& rs = a->rules.elements();
    for (std::size_t i = 0; i < rs.size(); ++i) {
      // Rules are ordered by symbol, then arguments: equal left sides are neighbours.
      if (i == 0 || !(rs[i].sym == rs[i - 1].sym) || !(rs[i].args == rs[i - 1].args)) ++sides;
      if (!rs[i].args.empty()) (a == &g.first ? args_first : args_second) = true;
    }
    rules += rs.size();
  }
  return args_first && args_second && 2 * rules >= 3 * sides;
}

} // namespace

std::shared_ptr<Lazy_pair> Check_env::gtt_parallel_pair(const Gtt_rel& g) {
  auto it = gtt_pair_memo_.find(g);
  if (it == gtt_pair_memo_.end()) {
    std::shared_ptr<Lazy_pair> pair;
    if (std::optional<Gtt> built = build_gtt_pair(sig_, systems_, g)) {
      // The form with epsilon pairs pays where closing them copied many rules (half again as
      // many rules as distinct left sides) and rules with arguments meet on both sides: the pair
      // automaton multiplies the copies of such rules. A transducer that pairs constants alone,
      // or whose closure copied little, keeps a small automaton without them.
      std::shared_ptr<Lazy_pair> with_epsilons;
      if (copies_rules_with_arguments(*built))
        with_epsilons =
            std::make_shared<Lazy_pair>(sig_, shared_systems(), Lazy_pair::Epsilon_form{g});
      pair = std::make_shared<Lazy_pair>(
          sig_, shared_systems(),
          Lazy_pair::Transducer_step{g, std::make_shared<const Gtt>(std::move(*built))},
          std::move(with_epsilons));
    }
    it = gtt_pair_memo_.emplace(g, std::move(pair)).first;
  }
  return it->second;
}

const std::shared_ptr<const Rule_sets>& Check_env::shared_systems() {
  if (!shared_systems_) shared_systems_ = std::make_shared<const Rule_sets>(systems_);
  return shared_systems_;
}

} // namespace quorlin::zep
