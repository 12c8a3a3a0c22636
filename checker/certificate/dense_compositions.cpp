// Compositions of relations in the dense replay. The operands are built when the step is checked
// (an invalid reference fails the step there, as the value construction would); the composition
// waits until it is read, in whichever form is asked.
#include "checker/certificate/dense_compositions.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/relations/composition_dense.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

// The work a difference searched beside the composition may do, per rule, argument and epsilon
// pair of the two operands and of the subtracted relation. Where the subtracted relation keeps
// epsilon pairs, its sets of states can grow with every state of a chain of them, and a search
// that meets such sets is better left to the difference of built automata: a rewrite system's
// peaks of single steps, small once built, were seen to need some 2000 units an element here,
// where searches that end at a witness needed 1 to 3.
constexpr std::uint64_t kDifferenceWork = 8;

// ... and at least this much per pair of operand rules that the built composition's product
// could fire (`middle_pairs`): giving up hands the question to that build and to a difference
// of what it builds, which costs more than a unit per such pair, so a search allowed this much
// costs at most a few times what it spares. Operands of many rules over few middle symbols
// (the closures of a 45-rule system of unary conditional symbols: 3.7M pairs, 1.1M of them
// fired) need it: their peaks showed a witness after 16 to 32 units an element, where the build
// took 1.4 s. A read backwards pairs the same rules.
constexpr std::uint64_t kMiddleWork = 4;

// Operands with rules wider than this are left to the difference of built automata: the search
// sets up every position of a rule for each pair met at one of them, the square of the width
// per pair, and the composition's own search has no checkpoint inside such a rule (a declared
// arity of 3000 took a second and a half before giving up).
constexpr std::size_t kWidestSearched = 64;

std::uint64_t size_of(const Dense_ta& a) { return a.rule_count() + a.args.size() + a.eps.size(); }

// The pairs of rules whose middle entries agree (the first operand's second track, the second's
// first track): what the product under a built composition can fire, before its states cut it.
std::uint64_t middle_pairs(const Dense_ta& first, const Dense_ta& second) {
  std::vector<std::uint64_t> count;
  for (std::size_t r = 0; r < first.rule_count(); ++r) {
    const dense::Sym m = first.sym(r)[1];
    if (m >= count.size()) count.resize(m + 1);
    ++count[m];
  }
  std::uint64_t out = 0;
  for (std::size_t r = 0; r < second.rule_count(); ++r) {
    const dense::Sym m = second.sym(r)[0];
    if (m < count.size()) out += count[m];
  }
  return out;
}

std::size_t widest(const Dense_ta& a) {
  std::size_t out = 0;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    out = std::max<std::size_t>(out, a.arity(r));
  return out;
}

// The relation of an operand that is a transducer relation, kept with its epsilon pairs where
// that form pays (see `Check_env::gtt_parallel_pair`); null otherwise.
std::shared_ptr<Lazy_pair> operand_with_epsilons(Check_env& env, const Rr2_rel& x) {
  const std::optional<Gtt_rel> g = gtt_parallel_form(x);
  if (!g) return nullptr;
  const std::shared_ptr<Lazy_pair> pair = env.gtt_parallel_pair(*g);
  return pair ? pair->with_epsilons() : nullptr;
}

// The composition of the dense operands `first` and `second`, read backwards when `reversed`:
// (R ; S) read backwards is (S^-1 ; R^-1).
Dense_ta composed(const Signature& sig, const Dense_ta& first, const Dense_ta& second,
                  bool reversed) {
  return reversed
             ? dense_composition(sig, dense::swapped_tracks(second), dense::swapped_tracks(first))
             : dense_composition(sig, first, second);
}

// Has `pair`, the composition of `first` and `second`, read keeping epsilon pairs where an
// operand is a transducer relation with that form: the closure of a transducer copies its rules
// along the epsilon pairs, and the composition multiplies the copies. Read only by the
// difference searched beside another composition, which takes epsilon pairs.
void keep_epsilons_of_operands(Check_env& env, const Rr2_rel& r, Lazy_pair& pair,
                               std::shared_ptr<const Dense_ta> first,
                               std::shared_ptr<const Dense_ta> second) {
  std::shared_ptr<Lazy_pair> first_eps = operand_with_epsilons(env, r.left());
  std::shared_ptr<Lazy_pair> second_eps = operand_with_epsilons(env, r.right());
  if (!first_eps && !second_eps) return;
  pair.set_dense_with_epsilons([sig = env.sig(), first, second, first_eps, second_eps](
                                   const std::shared_ptr<Symbol_table>& table, bool reversed) {
    stats::Scope scope("replay.composition.with_epsilons");
    auto operand = [&table](const std::shared_ptr<Lazy_pair>& eps, const Dense_ta& plain) {
      return eps ? reduced_operand(
                       dense::of_pair_reg(eps->get(), false, table, dense::Epsilons::keep))
                 : plain;
    };
    Dense_ta out =
        composed(sig, operand(first_eps, *first), operand(second_eps, *second), reversed);
    scope.size(out.states, out.rule_count());
    return out;
  });
}

} // namespace

std::optional<std::shared_ptr<Lazy_pair>> dense_composed_pair(Check_env& env, const Rr2_rel& r) {
  if (r.alt() != Rr2_alt::R2Comp) return std::nullopt;
  if (const std::shared_ptr<Lazy_pair>& known = env.pair_slot(r)) return known;
  std::shared_ptr<const Dense_ta> first = dense_relation(env, r.left(), false);
  std::shared_ptr<const Dense_ta> second = dense_relation(env, r.right(), false);
  if (!first || !second) return std::shared_ptr<Lazy_pair>{};
  auto pair = std::make_shared<Lazy_pair>(Lazy_pair::Deps{},
                                          [sig = env.sig(), systems = env.shared_systems(), r]() {
                                            return *build_rr2_reg(sig, *systems, r);
                                          });
  pair->set_dense(
      [sig = env.sig(), first, second](const std::shared_ptr<Symbol_table>&, bool reversed) {
        stats::Scope scope("replay.composition");
        Dense_ta out = composed(sig, *first, *second, reversed);
        scope.size(out.states, out.rule_count());
        return out;
      });
  const bool wide = std::max(widest(*first), widest(*second)) > kWidestSearched;
  pair->set_difference_empty([sig = env.sig(), first, second,
                              wide](const Dense_ta& neg, bool reversed) -> std::optional<bool> {
    // Against a subtracted relation without epsilon pairs the search runs to its end: its sets
    // stay small, and giving up would leave the composition to be built whole (a peak of normal
    // forms over a 94-byte system: 0.07 s searched, 2.4 s and 450 MB built).
    const bool bounded = !neg.eps.empty();
    if (wide && bounded) return std::nullopt;
    stats::Scope scope("replay.composition.difference");
    const std::uint64_t size = size_of(*first) + size_of(*second) + size_of(neg) + 1;
    const std::uint64_t limit =
        std::max(kDifferenceWork * size, kMiddleWork * middle_pairs(*first, *second));
    const std::optional<bool> empty = dense_composition_difference_empty_within(
        sig, *first, *second, neg, reversed,
        bounded ? limit : std::numeric_limits<std::uint64_t>::max());
    if (!empty)
      stats::Scope("replay.composition.difference.over_budget"); // counted in statistics builds
    return empty;
  });
  keep_epsilons_of_operands(env, r, *pair, first, second);
  env.pair_slot(r) = pair;
  return pair;
}

} // namespace quorlin::zep
