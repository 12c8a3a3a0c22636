// Building lazy automata deepest first, and the emptiness tests of track automata.
#include "checker/certificate/lazy.hpp"

#include "base/fatal.hpp"
#include "base/stats.hpp"
#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/reach.hpp"
#include "checker/certificate/dense_replay.hpp"
#include "checker/relations/composition.hpp"
#include "checker/relations/composition_dense.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/gtt_reduce.hpp"
#include "checker/relations/pair_ops.hpp"
#include "checker/relations/root_step.hpp"
#include "checker/relations/steps.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::zep {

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

// A dense automaton a value records: the dense invariants, and none of the epsilon pairs that the
// replay's constructions neither make nor take.
void check_recorded(const Dense_ta& a) {
  dense::debug_check(a);
#ifndef NDEBUG
  if (!a.eps().empty()) fatal("replay: a recorded dense automaton has epsilon pairs");
#endif
}

// A dense automaton read as the one of a step over `tracks` tracks of the check's symbols.
void check_read(const Dense_ta& a, const std::shared_ptr<Symbol_table>& table,
                std::uint32_t tracks) {
  check_recorded(a);
#ifndef NDEBUG
  if (a.tracks() != tracks) fatal("replay: a dense automaton read over other tracks");
  if (!a.all_syms().empty() && a.table() != table)
    fatal("replay: a dense automaton read with another symbol table");
#else
  (void)table;
  (void)tracks;
#endif
}

} // namespace

Lazy_reg::Lazy_reg(std::shared_ptr<const Dense_ta> a) : dense_(std::move(a)) {
  check_recorded(*dense_);
}

std::shared_ptr<Lazy_reg> Lazy_reg::deferred(Deps deps, const char* name,
                                             std::function<Dense_ta()> build) {
  return deferred_shared(std::move(deps), name, [build = std::move(build)]() {
    return std::make_shared<const Dense_ta>(build());
  });
}

std::shared_ptr<Lazy_reg>
Lazy_reg::deferred_shared(Deps deps, const char* name,
                          std::function<std::shared_ptr<const Dense_ta>()> build) {
  auto out = std::make_shared<Lazy_reg>(std::move(deps), Value_build{});
  out->build_ = Dense_build([name, build = std::move(build)]() {
    stats::Scope scope(name);
    std::shared_ptr<const Dense_ta> a = build();
    scope.size(a->states(), a->rule_count());
    return a;
  });
  return out;
}

void Lazy_reg::build() {
  build_deepest_first(
      this, [](Lazy_reg* r) -> const Deps& { return r->deps_; },
      [](Lazy_reg* top) {
        if (const auto* dense = std::get_if<Dense_build>(&top->build_)) {
          top->dense_ = (*dense)();
          check_recorded(*top->dense_);
        } else {
          top->value_ = std::get<Value_build>(top->build_)();
        }
        // What it was built from is no longer needed here.
        top->build_ = std::monostate{};
        top->emptiness_ = std::monostate{};
        top->deps_.clear();
      });
}

const Tuple_reg& Lazy_reg::get() {
  if (!is_built()) build();
  return built();
}

const Dense_ta& Lazy_reg::get_dense(const std::shared_ptr<Symbol_table>& table,
                                    std::uint32_t tracks) {
  if (!is_built()) build();
  return built_dense(table, tracks);
}

const Tuple_reg& Lazy_reg::built() {
  if (!value_) {
    check_recorded(*dense_);
    value_ = dense::tuple_reg_of(*dense_);
  }
  return *value_;
}

const Dense_ta& Lazy_reg::built_dense(const std::shared_ptr<Symbol_table>& table,
                                      std::uint32_t tracks) {
  if (!dense_)
    dense_ = std::make_shared<const Dense_ta>(dense::of_tuple_reg(*value_, tracks, table));
  check_read(*dense_, table, tracks);
  return *dense_;
}

bool Lazy_reg::built_empty() const {
  if (!dense_) return reg_language_empty(*value_);
  check_recorded(*dense_);
  return dense::empty(*dense_);
}

bool Lazy_reg::language_empty() {
  // Follow the projections down (a loop: a chain of them as long as the certificate makes no
  // deep recursion) to the first automaton whose emptiness is known or can be found.
  std::vector<Lazy_reg*> chain{this};
  auto empty_as = [](Lazy_reg* r) {
    const auto* other = std::get_if<std::shared_ptr<Lazy_reg>>(&r->emptiness_);
    return !r->is_built() && !r->known_empty_ && other ? other->get() : nullptr;
  };
  while (Lazy_reg* next = empty_as(chain.back()))
    chain.push_back(next);
  Lazy_reg* r = chain.back();
  bool empty;
  if (r->is_built())
    empty = r->built_empty();
  else if (r->known_empty_)
    empty = *r->known_empty_;
  else if (const auto* test = std::get_if<std::function<bool()>>(&r->emptiness_))
    empty = (*test)();
  else {
    r->build();
    empty = r->built_empty();
  }
  for (Lazy_reg* x : chain)
    x->known_empty_ = empty;
  return empty;
}

namespace {

// The work a difference searched beside a composition may do, per rule, argument and epsilon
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

// Without epsilon pairs in the subtracted relation, the search may do this many times the work
// above: the searches that end at a witness or at emptiness were seen to need up to 16 times it
// (diamond(~(->*)) over a symbol of arity 7), where building the composition and its difference
// took longer still. Beyond that, and at least this much per middle pair and combination of two
// sets per argument of the widest rule: the difference of the built composition forms every
// such combination, so a search of as many steps costs no more than the fallback it spares.
constexpr std::uint64_t kBuildShare = 64;
// Past this width the combinations charged stop doubling (the budget stays finite).
constexpr std::size_t kWidestCharged = 24;

std::uint64_t fallback_combinations(std::uint64_t pairs, std::size_t wide) {
  std::uint64_t out = kMiddleWork * pairs;
  for (std::size_t i = 0; i < std::min(wide, kWidestCharged) && out < (std::uint64_t{1} << 62); ++i)
    out *= 2;
  return out;
}

std::uint64_t size_of(const Dense_ta& a) {
  return a.rule_count() + a.all_args().size() + a.eps().size();
}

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

// The transducer expression of a source whose relation is `gtt G any parallel`: a transducer
// step's own, or the composition of two such relations (each inverted as it is read).
std::optional<Gtt_rel> transducer_of(const Lazy_pair::Source& source) {
  if (const auto* t = std::get_if<Lazy_pair::Transducer_step>(&source)) return t->expr;
  if (const auto* c = std::get_if<Lazy_pair::Composition>(&source))
    if (c->first->gtt() && c->second->gtt()) {
      auto oriented = [](const Gtt_rel& g, bool inverted) { return inverted ? GInv(g) : g; };
      return GComp(oriented(*c->first->gtt(), c->inv_first),
                   oriented(*c->second->gtt(), c->inv_second));
    }
  return std::nullopt;
}

// `kept` of the other way round with its tracks exchanged; null when that is not made either.
std::shared_ptr<const Dense_ta> swapped_of(const std::shared_ptr<const Dense_ta>& other) {
  return other ? std::make_shared<const Dense_ta>(dense::swapped_tracks(*other)) : nullptr;
}

} // namespace

Lazy_pair::Lazy_pair(Signature sig, std::shared_ptr<const Rule_sets> systems, Source source,
                     std::shared_ptr<Lazy_pair> with_epsilons)
    : sig_(std::move(sig)), systems_(std::move(systems)), source_(std::move(source)),
      gtt_(transducer_of(source_)), with_epsilons_(std::move(with_epsilons)) {
  // Two transducer relations compose as the relation of the composed transducer, which is often
  // far smaller built with its epsilon pairs where an operand's is.
  if (const auto* c = std::get_if<Composition>(&source_))
    if (!with_epsilons_ && gtt_ && (c->first->with_epsilons_ || c->second->with_epsilons_))
      with_epsilons_ = std::make_shared<Lazy_pair>(sig_, systems_, Epsilon_form{*gtt_});
}

const Rr2_reg& Lazy_pair::get() {
  build_deepest_first(
      this,
      [](Lazy_pair* p) {
        const auto* c = std::get_if<Composition>(&p->source_);
        return c ? std::vector<std::shared_ptr<Lazy_pair>>{c->first, c->second}
                 : std::vector<std::shared_ptr<Lazy_pair>>{};
      },
      [](Lazy_pair* top) {
        stats::Scope scope("replay.pair_value"); // a relation's value automaton, when read
        top->value_ = std::visit(
            [top](const auto& src) -> Rr2_reg {
              using S = std::decay_t<decltype(src)>;
              if constexpr (std::is_same_v<S, Built>) {
                return dense::pair_reg_of(*src.forwards, false);
              } else if constexpr (std::is_same_v<S, Transducer_step>) {
                return gtt_step_reg(top->sig_, *src.gtt, PAny, EParallel);
              } else if constexpr (std::is_same_v<S, Composition>) {
                const Rr2_reg& a = src.first->built();
                const Rr2_reg& b = src.second->built();
                return rr2_composition(top->sig_, src.inv_first ? inverse_reg(a) : a,
                                       src.inv_second ? inverse_reg(b) : b);
              } else {
                stats::Scope eps_scope("replay.relation.with_epsilons");
                Rr2_reg out = any_parallel_eps_reg(
                    top->sig_, *build_gtt_pair_eps(top->sig_, *top->systems_, src.expr));
                eps_scope.size(out.ta.eps.size(), out.ta.rules.size());
                return out;
              }
            },
            top->source_);
        // What a composition was built from is no longer read (every other form of it is now
        // made from the value), nor are its forms with epsilon pairs.
        if (auto* c = std::get_if<Composition>(&top->source_)) c->first = c->second = nullptr;
        top->dense_eps_[0] = top->dense_eps_[1] = nullptr;
      });
  return *value_;
}

std::shared_ptr<const Dense_ta> Lazy_pair::dense(const std::shared_ptr<Symbol_table>& table,
                                                 bool reversed) {
  std::shared_ptr<const Dense_ta>& kept = dense_[reversed ? 1 : 0];
  if (!kept) kept = operand_dense(table, reversed);
  return kept;
}

std::shared_ptr<const Dense_ta> Lazy_pair::operand_dense(const std::shared_ptr<Symbol_table>& table,
                                                         bool reversed) {
  if (const std::shared_ptr<const Dense_ta>& kept = dense_[reversed ? 1 : 0]) return kept;
  if (const auto* b = std::get_if<Built>(&source_))
    return reversed ? swapped_of(b->forwards) : b->forwards;
  if (std::shared_ptr<const Dense_ta> swapped = swapped_of(dense_[reversed ? 0 : 1]))
    return swapped;
  if (value_)
    return std::make_shared<const Dense_ta>(
        reduced_operand(dense::of_pair_reg(*value_, reversed, table)));
  if (std::holds_alternative<Composition>(source_)) compose_chain(table, reversed);
  return std::make_shared<const Dense_ta>(reduced_operand(dense_unreduced(table, reversed)));
}

Dense_ta Lazy_pair::dense_unreduced(const std::shared_ptr<Symbol_table>& table, bool reversed) {
  if (const auto* t = std::get_if<Transducer_step>(&source_))
    return gtt_step_dense(sig_, reduced_gtt(*t->gtt), PAny, EParallel, table, reversed);
  if (const auto* e = std::get_if<Epsilon_form>(&source_)) {
    // The same relation from the transducer whose epsilon pairs are closed into rules.
    const std::optional<Gtt> g = build_gtt_pair(sig_, *systems_, e->expr);
    if (!g) fatal("replay: a transducer relation without its transducer");
    return gtt_step_dense(sig_, reduced_gtt(*g), PAny, EParallel, table, reversed);
  }
  // Composed from the operands' dense forms (made already where an operand is a composition,
  // `compose_chain`). Read backwards, (A ; B) is (B^-1 ; A^-1).
  const Composition& c = std::get<Composition>(source_);
  stats::Scope scope("replay.composition");
  const std::shared_ptr<const Dense_ta> a = reversed ? c.second->operand_dense(table, !c.inv_second)
                                                     : c.first->operand_dense(table, c.inv_first);
  const std::shared_ptr<const Dense_ta> b = reversed ? c.first->operand_dense(table, !c.inv_first)
                                                     : c.second->operand_dense(table, c.inv_second);
  Dense_ta out = dense_composition(sig_, *a, *b);
  scope.size(out.states(), out.rule_count());
  return out;
}

void Lazy_pair::compose_chain(const std::shared_ptr<Symbol_table>& table, bool reversed) {
  // The operands that are compositions not made yet, each in the direction it is read, made
  // and kept deepest first on an explicit stack: a chain as long as the certificate needs no
  // deep recursion, and is composed in the dense form all the way.
  struct Need {
    Lazy_pair* pair;
    bool reversed;
  };
  auto pending = [](const Need& n) {
    return n.pair->has_pending_deps() && !n.pair->dense_[n.reversed ? 1 : 0] &&
           !n.pair->dense_[n.reversed ? 0 : 1];
  };
  auto operands = [](const Need& n) {
    const Composition& c = std::get<Composition>(n.pair->source_);
    return n.reversed ? std::array<Need, 2>{Need{c.second.get(), !c.inv_second},
                                            Need{c.first.get(), !c.inv_first}}
                      : std::array<Need, 2>{Need{c.first.get(), c.inv_first},
                                            Need{c.second.get(), c.inv_second}};
  };
  std::vector<Need> stack;
  for (const Need& n : operands(Need{this, reversed}))
    if (pending(n)) stack.push_back(n);
  while (!stack.empty()) {
    const Need top = stack.back();
    if (!pending(top)) {
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (const Need& n : operands(top))
      if (pending(n)) {
        stack.push_back(n);
        ready = false;
      }
    if (!ready) continue;
    top.pair->dense(table, top.reversed);
    stack.pop_back();
  }
}

bool Lazy_pair::has_dense_with_epsilons() const noexcept {
  if (with_epsilons_ || std::holds_alternative<Epsilon_form>(source_)) return true;
  const auto* c = std::get_if<Composition>(&source_);
  return c && !value_ && (c->first->with_epsilons_ || c->second->with_epsilons_) &&
         !c->first->has_pending_deps() && !c->second->has_pending_deps();
}

std::shared_ptr<const Dense_ta>
Lazy_pair::dense_with_epsilons(const std::shared_ptr<Symbol_table>& table, bool reversed) {
  if (with_epsilons_) return with_epsilons_->dense_with_epsilons(table, reversed);
  std::shared_ptr<const Dense_ta>& kept = dense_eps_[reversed ? 1 : 0];
  if (kept) return kept;
  if ((kept = swapped_of(dense_eps_[reversed ? 0 : 1]))) return kept;
  if (const auto* e = std::get_if<Epsilon_form>(&source_)) {
    // Kept (a difference read both ways makes it once), but not beside a value form.
    stats::Scope scope("replay.relation.with_epsilons");
    auto out = std::make_shared<const Dense_ta>(any_parallel_eps_dense(
        sig_, *build_gtt_pair_eps(sig_, *systems_, e->expr), table, reversed));
    scope.size(out->eps().size(), out->rule_count());
    if (!value_) kept = out;
    return out;
  }
  // A composition read keeping epsilon pairs where an operand is a transducer relation with that
  // form: the closure of a transducer copies its rules along the epsilon pairs, and the
  // composition multiplies the copies. Read only by the difference searched beside another
  // composition, which takes epsilon pairs.
  const Composition& c = std::get<Composition>(source_);
  if (value_) fatal("replay: a built composition's form with epsilon pairs read");
  stats::Scope scope("replay.composition.with_epsilons");
  auto operand = [&table](Lazy_pair& op, bool inv) {
    return op.with_epsilons_ ? std::make_shared<const Dense_ta>(reduced_operand(
                                   *op.with_epsilons_->dense_with_epsilons(table, inv)))
                             : op.operand_dense(table, inv);
  };
  const std::shared_ptr<const Dense_ta> a =
      reversed ? operand(*c.second, !c.inv_second) : operand(*c.first, c.inv_first);
  const std::shared_ptr<const Dense_ta> b =
      reversed ? operand(*c.first, !c.inv_first) : operand(*c.second, c.inv_second);
  kept = std::make_shared<const Dense_ta>(dense_composition(sig_, *a, *b));
  scope.size(kept->states(), kept->rule_count());
  return kept;
}

bool Lazy_pair::has_difference_test() const noexcept {
  const auto* c = std::get_if<Composition>(&source_);
  return c && !value_ && std::holds_alternative<Built>(c->first->source_) &&
         std::holds_alternative<Built>(c->second->source_);
}

std::optional<bool> Lazy_pair::difference_empty(const std::shared_ptr<Symbol_table>& table,
                                                const Dense_ta& neg, bool reversed) {
  if (!has_difference_test()) return std::nullopt;
  const Composition& c = std::get<Composition>(source_);
  const std::shared_ptr<const Dense_ta> first = c.first->operand_dense(table, c.inv_first);
  const std::shared_ptr<const Dense_ta> second = c.second->operand_dense(table, c.inv_second);
  // Against a subtracted relation without epsilon pairs the sets stay small, and giving up
  // leaves the composition to be built whole and its difference to be built over it (a peak of
  // normal forms over a 94-byte system: 0.07 s searched, 2.4 s and 450 MB built): the search
  // goes on while it costs less than that would (`kBuildShare`).
  const bool bounded = !neg.eps().empty();
  const std::size_t wide = std::max(dense::widest_rule(*first), dense::widest_rule(*second));
  if (bounded && wide > kWidestSearched) return std::nullopt;
  stats::Scope scope("replay.composition.difference");
  const std::uint64_t size = size_of(*first) + size_of(*second) + size_of(neg) + 1;
  const std::uint64_t pairs = middle_pairs(*first, *second);
  const std::uint64_t limit = std::max(kDifferenceWork * size, kMiddleWork * pairs);
  const std::optional<bool> empty = dense_composition_difference_empty_within(
      sig_, *first, *second, neg, reversed,
      bounded ? limit : std::max(kBuildShare * limit, fallback_combinations(pairs, wide)));
  if (!empty)
    stats::Scope("replay.composition.difference.over_budget"); // counted in statistics builds
  return empty;
}
} // namespace quorlin::zep
