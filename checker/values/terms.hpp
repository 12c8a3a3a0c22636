// Terms and their equality and order: `Term` (Var / Fun), `Bot_term` (Bot / BFun) and `Terma`
// (Vara / App).
//
// Invariants:
// - The three term types are one generic shape, `Tree<Tag, Leaf, F>`: alternative 0 holds a leaf
//   (the variable of `Var`, nothing for `Bot`, the index of `Vara`), alternative 1 a symbol F and
//   a list of argument trees. A tree is a handle to a shared immutable node; copying is O(1).
// - The null handle is the leaf with the default leaf value; so `Bot` is one shared instance
//   that allocates nothing.
// - Equality and comparison are iterative (an explicit stack), take a constant-time shortcut for
//   two handles of one node, and stop at the first difference; destruction is iterative too. A
//   term nested 10^6 deep is compared, copied and dropped without deep recursion.
// - Order: the leaf alternative first; two leaves by the leaf order; two nodes by symbol, then
//   their argument lists lexicographically (empty first, a proper prefix first).
#pragma once

#include "checker/values/basic.hpp"
#include "checker/values/symbol.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep {

struct TermTag {};
struct BotTag {};
struct TermaTag {};

template <class Tag, class Leaf, class F>
class Tree {
public:
  // The leaf with the default leaf value (`Bot` for `Bot_term`).
  Tree() noexcept = default;

  static Tree make_leaf(Leaf leaf) {
    auto n = std::make_shared<Node>();
    n->leaf = std::move(leaf);
    return Tree(std::move(n));
  }
  static Tree make_node(F sym, std::vector<Tree> args) {
    auto n = std::make_shared<Node>();
    n->alt = 1;
    n->sym = std::move(sym);
    n->args = std::move(args);
    return Tree(std::move(n));
  }

  // 0: Var / Bot / Vara; 1: Fun / BFun / App.
  std::size_t alt() const noexcept { return n_ ? n_->alt : 0; }
  bool is_leaf() const noexcept { return alt() == 0; }
  bool is_node() const noexcept { return alt() == 1; }
  // Names of the alternatives for each use.
  bool is_var() const noexcept { return alt() == 0; }
  bool is_fun() const noexcept { return alt() == 1; }
  bool is_bot() const noexcept { return alt() == 0; }

  // The leaf value (of alternative 0).
  const Leaf& leaf() const noexcept { return n_ ? n_->leaf : default_leaf(); }
  const Leaf& var() const noexcept { return leaf(); }
  // The symbol and the arguments (of alternative 1).
  const F& sym() const noexcept { return n_ ? n_->sym : default_sym(); }
  const std::vector<Tree>& args() const noexcept { return n_ ? n_->args : no_args(); }

  // Constant-time identity: both handles refer to one node.
  bool same_object(const Tree& o) const noexcept { return n_ == o.n_; }

  // Generic comparison with caller-supplied symbol and leaf comparators.
  template <class CF, class CL>
  static Ordera compare_with(const CF& cf, const CL& cl, const Tree& a, const Tree& b);
  // Generic equality with caller-supplied symbol and leaf equalities.
  template <class EF, class EL>
  static bool equal_with(const EF& ef, const EL& el, const Tree& a, const Tree& b);

  friend bool operator==(const Tree& a, const Tree& b) {
    return equal_with([](const F& x, const F& y) { return x == y; },
                      [](const Leaf& x, const Leaf& y) { return x == y; }, a, b);
  }

private:
  struct Node {
    std::uint8_t alt = 0;
    Leaf leaf{};
    F sym{};
    std::vector<Tree> args;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Iterative destruction that allocates nothing, so that it is safe while a failed
    // allocation unwinds: the nodes being freed form the work list themselves. A node we own
    // alone and that has arguments becomes "pending": its first argument slot holds the link to
    // the pending node below it, and its remaining arguments are taken from the back. Only
    // nodes whose argument slots are all empty are ever freed, so no destructor runs inside
    // another on a deep value.
    ~Node() {
      if (args.empty()) return;
      std::shared_ptr<const Node> pending;
      while (!args.empty()) {
        std::shared_ptr<const Node> c = std::move(args.back().n_);
        args.pop_back();
        push_pending(std::move(c), pending);
      }
      while (pending) {
        auto& kids = const_cast<Node&>(*pending).args;
        if (kids.size() > 1) {
          std::shared_ptr<const Node> c = std::move(kids.back().n_);
          kids.pop_back();
          push_pending(std::move(c), pending);
        } else {
          // Frees the node (its slots are empty) and moves to the one below.
          std::shared_ptr<const Node> below = std::move(kids.front().n_);
          pending = std::move(below);
        }
      }
    }

    // Drops `c`: shared or childless nodes at once, a node we own alone onto the pending list
    // (its first argument is taken out for its slot, and dropped the same way).
    static void push_pending(std::shared_ptr<const Node> c,
                             std::shared_ptr<const Node>& pending) noexcept {
      while (c) {
        if (c.use_count() != 1 || c->args.empty()) return; // `c` is released on return
        auto& kids = const_cast<Node&>(*c).args;
        std::shared_ptr<const Node> first = std::move(kids.front().n_);
        kids.front().n_ = std::move(pending);
        pending = std::move(c);
        c = std::move(first);
      }
    }
  };

  explicit Tree(std::shared_ptr<const Node> n) noexcept : n_(std::move(n)) {}

  static const Leaf& default_leaf() {
    static const Leaf l{};
    return l;
  }
  static const F& default_sym() {
    static const F f{};
    return f;
  }
  static const std::vector<Tree>& no_args() {
    static const std::vector<Tree> v;
    return v;
  }

  std::shared_ptr<const Node> n_;
};

template <class Tag, class Leaf, class F>
template <class CF, class CL>
Ordera Tree<Tag, Leaf, F>::compare_with(const CF& cf, const CL& cl, const Tree& a, const Tree& b) {
  struct Frame {
    const Tree* xs;
    const Tree* ys;
    std::size_t nx, ny, i;
  };
  std::vector<Frame> stack;
  const Tree* x = &a;
  const Tree* y = &b;
  for (;;) {
    if (x->n_ != y->n_) {
      std::size_t ax = x->alt(), ay = y->alt();
      if (ax != ay) return ax < ay ? Ordera::Lt : Ordera::Gt;
      if (ax == 0) {
        Ordera r = cl(x->leaf(), y->leaf());
        if (r != Ordera::Eqa) return r;
      } else {
        Ordera r = cf(x->sym(), y->sym());
        if (r != Ordera::Eqa) return r;
        const auto& xa = x->args();
        const auto& ya = y->args();
        if (!xa.empty() || !ya.empty())
          stack.push_back(Frame{xa.data(), ya.data(), xa.size(), ya.size(), 0});
      }
    }
    for (;;) {
      if (stack.empty()) return Ordera::Eqa;
      Frame& f = stack.back();
      if (f.i == f.nx) {
        if (f.i == f.ny) {
          stack.pop_back();
          continue;
        }
        return Ordera::Lt;
      }
      if (f.i == f.ny) return Ordera::Gt;
      x = f.xs + f.i;
      y = f.ys + f.i;
      ++f.i;
      break;
    }
  }
}

template <class Tag, class Leaf, class F>
template <class EF, class EL>
bool Tree<Tag, Leaf, F>::equal_with(const EF& ef, const EL& el, const Tree& a, const Tree& b) {
  struct Frame {
    const Tree* xs;
    const Tree* ys;
    std::size_t n, i;
  };
  std::vector<Frame> stack;
  const Tree* x = &a;
  const Tree* y = &b;
  for (;;) {
    if (x->n_ != y->n_) {
      std::size_t ax = x->alt();
      if (ax != y->alt()) return false;
      if (ax == 0) {
        if (!el(x->leaf(), y->leaf())) return false;
      } else {
        if (!ef(x->sym(), y->sym())) return false;
        const auto& xa = x->args();
        const auto& ya = y->args();
        if (xa.size() != ya.size()) return false;
        if (!xa.empty()) stack.push_back(Frame{xa.data(), ya.data(), xa.size(), 0});
      }
    }
    for (;;) {
      if (stack.empty()) return true;
      Frame& f = stack.back();
      if (f.i == f.n) {
        stack.pop_back();
        continue;
      }
      x = f.xs + f.i;
      y = f.ys + f.i;
      ++f.i;
      break;
    }
  }
}

// The three term types. The defaults are the checker's instantiations.
template <class F = Symbol, class V = Symbol>
using Term = Tree<TermTag, V, F>;
template <class F = Symbol>
using Bot_term = Tree<BotTag, Unit, F>;
// The checker's `Terma` symbol type is `Unit`, a type with a single value.
template <class F = Unit>
using Terma = Tree<TermaTag, Nat, F>;

// A rewrite rule: (left side, right side).
using Trs_rule = std::pair<Term<>, Term<>>;
// A signature entry: (symbol, arity).
using Signature_entry = std::pair<Symbol, Nat>;

// ---- Constructors -------------------------------------------------------------------------------

template <class F = Symbol, class V = Symbol>
Term<F, V> Var(V x) {
  return Term<F, V>::make_leaf(std::move(x));
}
inline Term<> Fun(Symbol f, std::vector<Term<>> args) {
  return Term<>::make_node(std::move(f), std::move(args));
}
template <class F, class V>
Term<F, V> Fun(F f, std::vector<Term<F, V>> args) {
  return Term<F, V>::make_node(std::move(f), std::move(args));
}

template <class F = Symbol>
Bot_term<F> Bot() noexcept {
  return Bot_term<F>();
}
inline Bot_term<> BFun(Symbol f, std::vector<Bot_term<>> args) {
  return Bot_term<>::make_node(std::move(f), std::move(args));
}
template <class F>
Bot_term<F> BFun(F f, std::vector<Bot_term<F>> args) {
  return Bot_term<F>::make_node(std::move(f), std::move(args));
}

template <class F = Unit>
Terma<F> Vara(Nat i) {
  if (i.is_zero()) return Terma<F>();
  return Terma<F>::make_leaf(std::move(i));
}

// ---- Equality and order -----------------------------------------------------------------------

// Generic forms (symbol operation first, then variable operation).
template <class CF, class CV, class F, class V>
Ordera comparator_terma(const CF& cf, const CV& cv, const Term<F, V>& a, const Term<F, V>& b) {
  return Term<F, V>::compare_with(cf, cv, a, b);
}
template <class CF, class F>
Ordera comparator_bot_term(const CF& cf, const Bot_term<F>& a, const Bot_term<F>& b) {
  return Bot_term<F>::compare_with(
      cf, [](Unit, Unit) { return Ordera::Eqa; }, a, b);
}
template <class CF, class F>
Ordera comparator_pred_term(const CF& cf, const Terma<F>& a, const Terma<F>& b) {
  return Terma<F>::compare_with(cf, Compare<Nat>{}, a, b);
}

// The checker's instantiations.
inline Ordera comparator_terma(const Term<>& a, const Term<>& b) {
  return Term<>::compare_with(Compare<Symbol>{}, Compare<Symbol>{}, a, b);
}
inline Ordera comparator_bot_term(const Bot_term<>& a, const Bot_term<>& b) {
  return comparator_bot_term(Compare<Symbol>{}, a, b);
}
inline Ordera comparator_pred_term(const Terma<>& a, const Terma<>& b) {
  return comparator_pred_term(Compare<Unit>{}, a, b);
}

// filter_non_bot: drops the elements of the first alternative (`Bot`, `Nothing`), keeps the
// others in order.
template <class F>
std::vector<Bot_term<F>> filter_non_bot(const std::vector<Bot_term<F>>& xs) {
  std::vector<Bot_term<F>> out;
  for (const auto& x : xs)
    if (!x.is_bot()) out.push_back(x);
  return out;
}
template <class T>
std::vector<std::optional<T>> filter_non_bot(const std::vector<std::optional<T>>& xs) {
  std::vector<std::optional<T>> out;
  for (const auto& x : xs)
    if (x) out.push_back(x);
  return out;
}

// The present entries of a list of optional bot terms, in order, still optional.
template <class F>
std::vector<std::optional<Bot_term<F>>>
filter_present_bot_terms(const std::vector<std::optional<Bot_term<F>>>& xs) {
  return filter_non_bot(xs);
}

} // namespace quorlin::zep

template <class Tag, class Leaf, class F>
struct quorlin::Compare<quorlin::zep::Tree<Tag, Leaf, F>> {
  Ordera operator()(const zep::Tree<Tag, Leaf, F>& a, const zep::Tree<Tag, Leaf, F>& b) const {
    return zep::Tree<Tag, Leaf, F>::compare_with(Compare<F>{}, Compare<Leaf>{}, a, b);
  }
};

// Terms and bot terms have no value strictly between two bounds as far as the set layer asks:
// the interval test answers false for every pair of bounds.
template <class Tag, class Leaf, class F>
struct quorlin::zep::CProperInterval<quorlin::zep::Tree<Tag, Leaf, F>> {
  bool operator()(const std::optional<Tree<Tag, Leaf, F>>&,
                  const std::optional<Tree<Tag, Leaf, F>>&) const noexcept {
    return false;
  }
};
