// The entry point: frame tests, the step loop and the verdict; the step record and the
// environment of one call.
#include "checker/certificate/checker.hpp"

#include "base/stats.hpp"
#include "checker/automata/reach.hpp"
#include "checker/certificate/check.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/steps.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace quorlin::zep {

// ---- Lazy automata ----------------------------------------------------------------------------

namespace {

// Builds `root` and the unbuilt values below it, deepest first, on an explicit stack: a chain of
// premises as long as the certificate needs no deep recursion. `deps(x)` lists what x is built
// from; `build_one(x)` builds x once they are all built.
template <class T, class Deps_of, class Build_one>
void build_deepest_first(T* root, const Deps_of& deps, const Build_one& build_one) {
  std::vector<T*> stack{root};
  while (!stack.empty()) {
    T* top = stack.back();
    if (top->is_built()) {
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (const auto& d : deps(top))
      if (!d->is_built()) {
        stack.push_back(d.get());
        ready = false;
      }
    if (!ready) continue;
    build_one(top);
    stack.pop_back();
  }
}

} // namespace

void Lazy_reg::build() {
  build_deepest_first(
      this, [](Lazy_reg* r) -> const Deps& { return r->deps_; },
      [](Lazy_reg* top) {
        if (top->build_flat_)
          top->flat_ = std::make_shared<const Flat_ta>(top->build_flat_());
        else
          top->value_ = top->build_();
        // What it was built from is no longer needed here.
        top->build_ = nullptr;
        top->build_flat_ = nullptr;
        top->emptiness_ = nullptr;
        top->empty_as_ = nullptr;
        top->deps_.clear();
      });
}

const Tuple_reg& Lazy_reg::get() {
  if (!is_built()) build();
  return built();
}

const Flat_ta& Lazy_reg::get_flat(const std::shared_ptr<Symbol_table>& table,
                                  std::uint32_t tracks) {
  if (!is_built()) build();
  return built_flat(table, tracks);
}

const Tuple_reg& Lazy_reg::built() {
  if (!value_) value_ = tuple_reg_of_flat(*flat_);
  return *value_;
}

const Flat_ta& Lazy_reg::built_flat(const std::shared_ptr<Symbol_table>& table,
                                    std::uint32_t tracks) {
  if (!flat_) flat_ = std::make_shared<const Flat_ta>(flat_of_tuple_reg(*value_, tracks, table));
  return *flat_;
}

bool Lazy_reg::built_empty() const {
  return flat_ ? flat_empty(*flat_) : reg_language_empty(*value_);
}

bool Lazy_reg::language_empty() {
  // Follow the projections down (a loop: a chain of them as long as the certificate makes no
  // deep recursion) to the first automaton whose emptiness is known or can be found.
  std::vector<Lazy_reg*> chain{this};
  while (!chain.back()->is_built() && !chain.back()->known_empty_ && chain.back()->empty_as_)
    chain.push_back(chain.back()->empty_as_.get());
  Lazy_reg* r = chain.back();
  bool empty;
  if (r->is_built())
    empty = r->built_empty();
  else if (r->known_empty_)
    empty = *r->known_empty_;
  else if (r->emptiness_)
    empty = r->emptiness_();
  else {
    r->build();
    empty = r->built_empty();
  }
  for (Lazy_reg* x : chain)
    x->known_empty_ = empty;
  return empty;
}

const Rr2_reg& Lazy_pair::get() {
  build_deepest_first(
      this, [](Lazy_pair* p) -> const Deps& { return p->deps_; },
      [](Lazy_pair* top) {
        top->value_ = top->build_();
        top->build_ = nullptr;
        top->deps_.clear();
      });
  return *value_;
}

bool step_language_empty(Check_env& env, const Tracked_reg& t) {
  if (env.compact()) return t.reg->language_empty();
  t.reg->get();
  return t.reg->built_empty();
}

Tuple_reg zero_track_reg() {
  return make_reg(FSet<Nat>::from_list({Nat(0)}),
                  TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(
                         {TA_rule(List_symbol{}, std::vector<Nat>{}, Nat(0))}),
                     FSet<std::pair<Nat, Nat>>()));
}

Tuple_reg empty_tuple_reg() { return Tuple_reg{}; }

Check_env::Check_env(const Signature& sig, const Rule_sets& systems, Check_options options)
    : sig_(sig), systems_(systems), options_(options),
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

std::shared_ptr<Lazy_pair> transducer_pair_with_epsilons(const Signature& sig,
                                                         std::shared_ptr<const Rule_sets> systems,
                                                         const Gtt_rel& g) {
  return std::make_shared<Lazy_pair>(Lazy_pair::Deps{}, [sig, systems = std::move(systems), g]() {
    stats::Scope scope("relation.with_epsilons");
    Rr2_reg out = any_parallel_compact_reg(sig, *build_gtt_pair_compact(sig, *systems, g));
    scope.size(out.ta.eps.size(), out.ta.rules.size());
    return out;
  });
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
        with_epsilons = transducer_pair_with_epsilons(sig_, shared_systems(), g);
      pair = std::make_shared<Lazy_pair>(
          Lazy_pair::Deps{},
          [sig = sig_, gtt = std::make_shared<const Gtt>(std::move(*built))]() {
            return gtt_step_reg(sig, *gtt, PAny, EParallel);
          },
          g, std::move(with_epsilons));
    }
    it = gtt_pair_memo_.emplace(g, std::move(pair)).first;
  }
  return it->second;
}

const std::shared_ptr<const Rule_sets>& Check_env::shared_systems() {
  if (!shared_systems_) shared_systems_ = std::make_shared<const Rule_sets>(systems_);
  return shared_systems_;
}

// ---- Frame tests --------------------------------------------------------------------------------

namespace {

// The variables of a term from left to right; false at the first repeated one.
bool collect_linear_vars(const Term<>& t, std::vector<Symbol>& vars) {
  std::vector<const Term<>*> stack{&t};
  std::set<Symbol, LessBy<Symbol>> seen;
  while (!stack.empty()) {
    const Term<>* u = stack.back();
    stack.pop_back();
    if (u->is_var()) {
      if (!seen.insert(u->var()).second) return false;
      vars.push_back(u->var());
      continue;
    }
    const auto& args = u->args();
    for (std::size_t i = args.size(); i-- > 0;)
      stack.push_back(&args[i]);
  }
  return true;
}

// Every (symbol, number of arguments) of a term is in the signature.
bool symbols_in_signature(const Term<>& t, const Signature& sig) {
  std::vector<const Term<>*> stack{&t};
  while (!stack.empty()) {
    const Term<>* u = stack.back();
    stack.pop_back();
    if (u->is_var()) continue;
    if (!member(Signature_entry(u->sym(), Nat(u->args().size())), sig)) return false;
    for (const Term<>& a : u->args())
      stack.push_back(&a);
  }
  return true;
}

bool frame_ok(const Signature& sig, const Rule_sets& systems, bool answer, const Formula& formula,
              const std::vector<Step>& steps, Claim claim, const Nat& final_step) {
  if (!(final_step < Nat(steps.size()))) return false;
  if (answer ? claim != Nonempty : claim != Emptya) return false;
  const Step& concluding = steps[final_step.to_size()];
  if (!equal_formula(concluding.second.second.first, formula)) return false;
  bool constant = false;
  for (const Signature_entry& e : sig.elements())
    constant = constant || e.second.is_zero();
  if (!constant) return false;
  for (const FSet<Trs_rule>& rules : systems) {
    for (const Trs_rule& r : rules.elements())
      if (!linear_separated_rule(r.first, r.second)) return false;
    for (const Trs_rule& r : rules.elements())
      if (!symbols_in_signature(r.first, sig) || !symbols_in_signature(r.second, sig)) return false;
  }
  return true;
}

} // namespace

bool linear_separated_rule(const Term<>& l, const Term<>& r) {
  std::vector<Symbol> lv, rv;
  if (!collect_linear_vars(l, lv)) return false;
  if (!collect_linear_vars(r, rv)) return false;
  const FSet<Symbol> ls = FSet<Symbol>::from_list(std::move(lv));
  for (const Symbol& x : rv)
    if (member(x, ls)) return false;
  return true;
}

// ---- Step loop ----------------------------------------------------------------------------------

std::optional<Results> check_step(Check_env& env, std::optional<Results> results,
                                  const Step& step) {
  if (!results) return std::nullopt;
  const Nat k(results->size());
  if (!(step.first == k)) return std::nullopt;
  const Inference& inf = step.second.first;
  const Formula& stated = step.second.second.first;
  Check_result r;
  switch (inf.alt) {
  case Inference_alt::IRR1:
    r = check_irr1(env, k, stated, inf.rr1, inf.var());
    break;
  case Inference_alt::IRR2:
    r = check_irr2(env, k, stated, inf.rr2, inf.var1(), inf.var2());
    break;
  case Inference_alt::IAnd:
    r = check_iand(env, k, stated, inf.premises(), *results);
    break;
  case Inference_alt::IOr:
    r = check_ior(env, k, stated, inf.premises(), *results);
    break;
  case Inference_alt::INot:
    r = check_inot(env, k, stated, inf.premise(), *results);
    break;
  case Inference_alt::IExists:
    r = check_iexists(env, k, stated, inf.premise(), *results);
    break;
  case Inference_alt::IRename:
    r = check_irename(k, stated, inf.premise(), inf.numbers(), *results);
    break;
  case Inference_alt::INNFPlus:
    r = check_innfplus(k, stated, inf.premise(), *results);
    break;
  case Inference_alt::IRepl:
    r = check_irepl(k, stated, inf.equivalence, inf.numbers(), inf.premise(), *results);
    break;
  }
  if (!r) return std::nullopt;
  results->push_back(std::move(*r));
  return results;
}

std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const std::vector<Step>& steps, Claim claim,
                                             const Nat& final_step) {
  return check_certificate_string(sig, systems, answer, formula, steps, claim, final_step,
                                  Check_options{});
}

std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const std::vector<Step>& steps, Claim claim,
                                             const Nat& final_step, const Check_options& options) {
  if (!frame_ok(sig, systems, answer, formula, steps, claim, final_step)) return std::nullopt;
  Check_env env(sig, systems, options);
  std::optional<Results> results = Results{};
  const std::size_t last = final_step.to_size();
  for (std::size_t i = 0; i <= last && results; ++i)
    results = check_step(env, std::move(results), steps[i]);
  if (!results) return std::nullopt;
  const bool empty = step_language_empty(env, *results->back().tracked);
  return claim == Emptya ? empty : !empty;
}

std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const Certificate& certificate) {
  return check_certificate_string(sig, systems, answer, formula, certificate.steps,
                                  certificate.claim, certificate.final_step);
}

} // namespace quorlin::zep
