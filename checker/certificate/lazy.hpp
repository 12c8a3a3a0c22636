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
  // The same with a builder of the dense form, which reads its deps through `built_dense()`.
  static std::shared_ptr<Lazy_reg> dense(Deps deps, std::function<Dense_ta()> build) {
    auto out = std::make_shared<Lazy_reg>(std::move(deps), std::function<Tuple_reg()>{});
    out->build_dense_ = std::move(build);
    return out;
  }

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
  void set_empty_as(std::shared_ptr<Lazy_reg> other) { empty_as_ = std::move(other); }

private:
  void build();

  std::optional<Tuple_reg> value_;
  std::shared_ptr<const Dense_ta> dense_;
  Deps deps_;
  std::function<Tuple_reg()> build_;
  std::function<Dense_ta()> build_dense_;
  std::function<bool()> emptiness_;
  std::shared_ptr<Lazy_reg> empty_as_;
  std::optional<bool> known_empty_;
};

// A relation automaton built when first read (a composition of other relations), then kept.
class Lazy_pair {
public:
  using Deps = std::vector<std::shared_ptr<Lazy_pair>>;
  explicit Lazy_pair(Rr2_reg reg) : value_(std::move(reg)) {}
  // A relation built from `deps` (all built first) by `build`, which reads them through
  // `built()`. `gtt`, when given, is a transducer expression G whose relation `gtt G any
  // parallel` this is.
  // `with_epsilons`, when given, builds the same relation keeping epsilon pairs.
  Lazy_pair(Deps deps, std::function<Rr2_reg()> build, std::optional<Gtt_rel> gtt = std::nullopt,
            std::shared_ptr<Lazy_pair> with_epsilons = nullptr)
      : deps_(std::move(deps)), build_(std::move(build)), gtt_(std::move(gtt)),
        with_epsilons_(std::move(with_epsilons)) {}

  // The transducer expression whose any-parallel relation this is, when known.
  const std::optional<Gtt_rel>& gtt() const noexcept { return gtt_; }
  // The same relation built from that transducer keeping its epsilon pairs (null when there is
  // no transducer): often far smaller, but its epsilon pairs must not be closed into rules.
  const std::shared_ptr<Lazy_pair>& with_epsilons() const noexcept { return with_epsilons_; }

  // The relation; builds it, and the relations it needs, on the first call (a chain of
  // compositions as long as the certificate makes no deep recursion).
  const Rr2_reg& get();
  bool is_built() const noexcept { return value_.has_value(); }
  const Rr2_reg& built() const { return *value_; }
  // Whether reading it builds other relations first (those it is built from, not built yet).
  bool has_pending_deps() const noexcept { return !value_ && !deps_.empty(); }

  // A builder of the relation's two-track dense automaton straight from its transducer (the
  // first track the pair's left side, or its right side when `reversed`), so that a replay that
  // reads only that form never builds the pair automaton's rules as values.
  using Dense_build =
      std::function<Dense_ta(const std::shared_ptr<Symbol_table>& table, bool reversed)>;
  void set_dense(Dense_build build) { dense_build_ = std::move(build); }
  // The dense automaton over two tracks: from the value when it is built, otherwise from the
  // dense builder when there is one, otherwise by building the value.
  Dense_ta dense(const std::shared_ptr<Symbol_table>& table, bool reversed);

  // A builder of a two-track dense automaton of the relation that may keep epsilon pairs (often
  // far smaller where the relation is built from a transducer's closure), for the searches that
  // take them; never recorded as a step's automaton.
  void set_dense_with_epsilons(Dense_build build) { dense_eps_build_ = std::move(build); }
  bool has_dense_with_epsilons() const noexcept { return !value_ && dense_eps_build_; }
  // That automaton, built on the first read each way round, then kept.
  const Dense_ta& dense_with_epsilons(const std::shared_ptr<Symbol_table>& table, bool reversed) {
    std::shared_ptr<const Dense_ta>& kept = dense_eps_[reversed ? 1 : 0];
    if (!kept) kept = std::make_shared<const Dense_ta>(dense_eps_build_(table, reversed));
    return *kept;
  }

  // A test of whether this relation (read reversed or not) minus the relation of `neg`, over the
  // same two tracks, is empty, that needs less than the whole relation built (a composition
  // explored only until a pair of the difference turns up).
  using Difference_test = std::function<std::optional<bool>(const Dense_ta& neg, bool reversed)>;
  void set_difference_empty(Difference_test test) { difference_ = std::move(test); }
  // That test's answer; absent when there is none, when the relation is built already (then the
  // built automaton answers faster), or when the test gave up.
  bool has_difference_test() const noexcept { return !value_ && difference_; }
  std::optional<bool> difference_empty(const Dense_ta& neg, bool reversed) const {
    if (value_ || !difference_) return std::nullopt;
    return difference_(neg, reversed);
  }

private:
  std::optional<Rr2_reg> value_;
  Deps deps_;
  std::function<Rr2_reg()> build_;
  Dense_build dense_build_;
  Dense_build dense_eps_build_;
  std::shared_ptr<const Dense_ta> dense_eps_[2];
  Difference_test difference_;
  std::optional<Gtt_rel> gtt_;
  std::shared_ptr<Lazy_pair> with_epsilons_;
};

} // namespace quorlin::zep
