// Automata built when first read: a step's track automaton (`Lazy_reg`, in the value or the dense
// form) and a relation's pair automaton (`Lazy_pair`), each built from the values it depends on.
//
// Invariants:
// - Building is iterative over the chain of dependencies (deepest first, on an explicit stack):
//   a chain as long as the certificate makes no deep recursion.
// - Once built, a value keeps its automaton and drops what it was built from.
// - Every dense automaton a value records or hands out keeps the dense invariants, has no
//   epsilon pairs, and is read over the tracks and symbol table it was built with: checked at
//   those boundaries in debug and sanitizer builds, compiled out of the optimised build.
#pragma once

#include "checker/certificate/conjunction.hpp"
#include "checker/relations/relations.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quorlin::zep {

// A track automaton that is built when first read, and then kept. It is built either as a
// value automaton (the reference constructions) or in the dense form (checker/automata/dense/);
// each form is converted to the other on the first read that asks for it.
class Lazy_reg {
public:
  using Deps = std::vector<std::shared_ptr<Lazy_reg>>;
  // An automaton that is already built.
  explicit Lazy_reg(Tuple_reg reg) : value_(std::move(reg)) {}
  explicit Lazy_reg(std::shared_ptr<const Dense_ta> a);
  // An automaton built from `deps` (all built first, in order) by `build`, which reads them
  // through their `built()`.
  Lazy_reg(Deps deps, std::function<Tuple_reg()> build)
      : deps_(std::move(deps)), build_(std::move(build)) {}
  // An automaton built in the dense form from `deps` (all built first, in order) by `build`,
  // which reads them through their `built_dense()`; timed and sized under `name` in statistics
  // builds.
  static std::shared_ptr<Lazy_reg> deferred(Deps deps, const char* name,
                                            std::function<Dense_ta()> build);
  // The same where the builder hands over an automaton that others share.
  static std::shared_ptr<Lazy_reg>
  deferred_shared(Deps deps, const char* name,
                  std::function<std::shared_ptr<const Dense_ta>()> build);

  // The automaton; builds it, and the automata it needs, on the first call.
  const Tuple_reg& get();
  // The dense form over `tracks` tracks; builds it on the first call.
  const Dense_ta& get_dense(const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks);
  bool is_built() const noexcept { return value_.has_value() || dense_ != nullptr; }
  // The automaton of a built value.
  const Tuple_reg& built();
  const Dense_ta& built_dense(const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks);
  // Whether the language of a built value is empty, on whichever form is at hand.
  bool built_empty() const;
  // Whether the language is empty. Builds nothing when a cheaper test was given (and memoises
  // its answer); otherwise builds the automaton.
  bool language_empty();
  // A test of emptiness that needs less than the whole automaton; it builds what it reads.
  void set_emptiness(std::function<bool()> test) { emptiness_ = std::move(test); }
  // This language is empty exactly when `other`'s is (a projection of it).
  void set_empty_as(std::shared_ptr<Lazy_reg> other) { emptiness_ = std::move(other); }

private:
  void build();

  using Value_build = std::function<Tuple_reg()>;
  using Dense_build = std::function<std::shared_ptr<const Dense_ta>()>;

  std::optional<Tuple_reg> value_;
  std::shared_ptr<const Dense_ta> dense_;
  Deps deps_;
  // How an unbuilt automaton is built: none once it is built.
  std::variant<std::monostate, Value_build, Dense_build> build_;
  // What answers emptiness before the automaton is built: a test, or another automaton whose
  // language is empty exactly when this one's is.
  std::variant<std::monostate, std::function<bool()>, std::shared_ptr<Lazy_reg>> emptiness_;
  std::optional<bool> known_empty_;
};

// A relation record: a relation over two terms, read in the forms the replay asks for (its value
// automaton, its reduced two-track dense automaton either way round, a dense automaton that may
// keep epsilon pairs, or whether it minus another relation is empty). Each form is made from
// where the relation comes from (its source) when first asked, and kept.
//
// Invariants:
// - Every form has the language of the relation (read backwards when asked `reversed`).
// - A composition builds its operands' forms first, deepest first on an explicit stack, in the
//   form asked: a chain of compositions read densely is composed densely all the way; the value
//   automaton (`get`) is read only by the plain replay and by tests.
class Lazy_pair {
public:
  // A relation whose dense automaton is built (and reduced) already, its first track the pair's
  // left side.
  struct Built {
    std::shared_ptr<const Dense_ta> forwards;
  };
  // The relation `gtt G any parallel` of the transducer expression `expr`, compiled to `gtt`
  // (no epsilon pairs).
  struct Transducer_step {
    Gtt_rel expr;
    std::shared_ptr<const Gtt> gtt;
  };
  // The composition of two records, each read backwards when its `inv_*` is set.
  struct Composition {
    std::shared_ptr<Lazy_pair> first, second;
    bool inv_first = false, inv_second = false;
  };
  // The relation `gtt G any parallel` of a valid transducer expression, compiled keeping its
  // epsilon pairs when first read: often far smaller, but its epsilon pairs must not be closed
  // into rules.
  struct Epsilon_form {
    Gtt_rel expr;
  };
  using Source = std::variant<Built, Transducer_step, Composition, Epsilon_form>;

  // A record of `source` over the signature and systems of a check. A transducer step may be
  // given its epsilon form; a composition of two transducer relations has one of the composed
  // transducer where an operand has one.
  Lazy_pair(Signature sig, std::shared_ptr<const Rule_sets> systems, Source source,
            std::shared_ptr<Lazy_pair> with_epsilons = nullptr);

  // The transducer expression whose any-parallel relation this is, when known.
  const std::optional<Gtt_rel>& gtt() const noexcept { return gtt_; }
  // The same relation from that transducer keeping its epsilon pairs (null when it has none).
  const std::shared_ptr<Lazy_pair>& with_epsilons() const noexcept { return with_epsilons_; }

  // The value automaton; builds it, and the relations it needs, on the first call.
  const Rr2_reg& get();
  bool is_built() const noexcept { return value_.has_value(); }
  const Rr2_reg& built() const { return *value_; }
  // Whether reading it builds other relations first (a composition not built yet).
  bool has_pending_deps() const noexcept {
    return !value_ && std::holds_alternative<Composition>(source_);
  }

  // The reduced dense automaton over two tracks (the first the pair's left side, or its right
  // side when `reversed`), over `table`: built from the source, so that a replay that reads only
  // that form never builds the value automaton, unless the value is built already. Kept, and
  // shared with the step that reads it.
  std::shared_ptr<const Dense_ta> dense(const std::shared_ptr<Symbol_table>& table, bool reversed);

  // Whether there is a two-track dense automaton of the relation that keeps epsilon pairs (often
  // far smaller where the relation comes from a transducer's closure), for the searches that take
  // them; never recorded as a step's automaton.
  bool has_dense_with_epsilons() const noexcept;
  // That automaton (see `has_dense_with_epsilons`); a composition's is kept, a transducer's is
  // built on each read.
  std::shared_ptr<const Dense_ta> dense_with_epsilons(const std::shared_ptr<Symbol_table>& table,
                                                      bool reversed);

  // Whether this relation minus another can be tested without building it whole: a composition
  // of built automata, not built itself, is explored only until a pair of the difference turns
  // up.
  bool has_difference_test() const noexcept;
  // Whether this relation (read reversed or not) minus the relation of `neg`, over the same two
  // tracks and `table`, is empty; absent when there is no such test or it gave up.
  std::optional<bool> difference_empty(const std::shared_ptr<Symbol_table>& table,
                                       const Dense_ta& neg, bool reversed);

private:
  // The dense automaton, made as `dense` makes it but not kept (a composition's operand, read
  // once for it) unless it is kept already.
  std::shared_ptr<const Dense_ta> operand_dense(const std::shared_ptr<Symbol_table>& table,
                                                bool reversed);
  // That automaton before its reduction, for a source other than `Built` with no value made; a
  // composition's operands must be at hand (`compose_chain`).
  Dense_ta dense_unreduced(const std::shared_ptr<Symbol_table>& table, bool reversed);
  // Makes and keeps the dense forms of the operands that are compositions not made yet, deepest
  // first on an explicit stack.
  void compose_chain(const std::shared_ptr<Symbol_table>& table, bool reversed);

  Signature sig_;
  std::shared_ptr<const Rule_sets> systems_;
  Source source_;
  std::optional<Gtt_rel> gtt_;
  std::shared_ptr<Lazy_pair> with_epsilons_;
  // The forms made so far.
  std::optional<Rr2_reg> value_;
  std::shared_ptr<const Dense_ta> dense_[2];
  std::shared_ptr<const Dense_ta> dense_eps_[2];
};

} // namespace quorlin::zep
