// Building lazy automata deepest first, and the emptiness tests of track automata.
#include "checker/certificate/lazy.hpp"

#include "base/fatal.hpp"
#include "base/stats.hpp"
#include "checker/automata/reach.hpp"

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
  if (!a.eps.empty()) fatal("replay: a recorded dense automaton has epsilon pairs");
#endif
}

// A dense automaton read as the one of a step over `tracks` tracks of the check's symbols.
void check_read(const Dense_ta& a, const std::shared_ptr<Symbol_table>& table,
                std::uint32_t tracks) {
  check_recorded(a);
#ifndef NDEBUG
  if (a.tracks != tracks) fatal("replay: a dense automaton read over other tracks");
  if (!a.syms.empty() && a.table != table)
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

void Lazy_reg::build() {
  build_deepest_first(
      this, [](Lazy_reg* r) -> const Deps& { return r->deps_; },
      [](Lazy_reg* top) {
        if (top->build_dense_) {
          top->dense_ = std::make_shared<const Dense_ta>(top->build_dense_());
          check_recorded(*top->dense_);
        } else {
          top->value_ = top->build_();
        }
        // What it was built from is no longer needed here.
        top->build_ = nullptr;
        top->build_dense_ = nullptr;
        top->emptiness_ = nullptr;
        top->empty_as_ = nullptr;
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
        stats::Scope scope("replay.pair_value"); // a relation's value automaton, when read
        top->value_ = top->build_();
        top->build_ = nullptr;
        top->difference_ = nullptr;
        top->dense_eps_build_ = nullptr;
        top->dense_eps_[0] = top->dense_eps_[1] = nullptr;
        top->deps_.clear();
      });
  return *value_;
}

Dense_ta Lazy_pair::dense(const std::shared_ptr<Symbol_table>& table, bool reversed) {
  if (!value_ && dense_build_) return dense_build_(table, reversed);
  return dense::of_pair_reg(get(), reversed, table);
}

} // namespace quorlin::zep
