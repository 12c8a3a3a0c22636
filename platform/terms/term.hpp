// First-order terms and rewrite rules over names: variables and function symbols applied to
// argument lists.
//
// Invariants:
// - A term is immutable and shares its subterms; copying a term copies one pointer.
// - A term is one block from the node pool: a reference count, the arity (or the variable mark),
//   the name, and the argument handles inline behind it. `args()` is a view of those handles.
// - Nothing here recurses over the depth of a term: traversals use explicit stacks, and freeing
//   a term detaches its subterms iteratively, so terms nested millions deep are safe to build,
//   compare, fold and drop.
// - Occurrence order is pre-order: a function symbol before its arguments, arguments from left
//   to right; for a rule, its left side before its right side.
#pragma once

#include "base/node_pool.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::terms {

template <class F, class V>
class BasicTerm {
  struct Node;

public:
  using Symbol = F;
  using Variable = V;

  // A view of a term's arguments, which are stored with the term's own node. It reads like a
  // constant vector (size, indexing, iteration) and converts to one.
  class Args {
  public:
    using value_type = BasicTerm;
    using size_type = std::size_t;
    using const_iterator = const BasicTerm*;
    using iterator = const_iterator;

    const BasicTerm* begin() const noexcept { return data_; }
    const BasicTerm* end() const noexcept { return data_ + size_; }
    const BasicTerm* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const BasicTerm& operator[](std::size_t i) const noexcept { return data_[i]; }
    const BasicTerm& front() const noexcept { return data_[0]; }
    const BasicTerm& back() const noexcept { return data_[size_ - 1]; }
    operator std::vector<BasicTerm>() const { return std::vector<BasicTerm>(begin(), end()); }
    friend bool operator==(const Args& a, const Args& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    friend class BasicTerm;
    Args(const BasicTerm* data, std::size_t size) noexcept : data_(data), size_(size) {}
    const BasicTerm* data_;
    std::size_t size_;
  };

  BasicTerm(const BasicTerm& other) noexcept : node_(other.node_) {
    if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  BasicTerm(BasicTerm&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  BasicTerm& operator=(const BasicTerm& other) noexcept {
    BasicTerm copy(other);
    std::swap(node_, copy.node_);
    return *this;
  }
  BasicTerm& operator=(BasicTerm&& other) noexcept {
    BasicTerm taken(std::move(other));
    std::swap(node_, taken.node_);
    return *this;
  }
  ~BasicTerm() {
    if (node_) release(node_);
  }

  static BasicTerm Var(V name) {
    Node* n = Node::allocate(0);
    ::new (static_cast<void*>(&n->var)) V(std::move(name));
    n->tag = Node::varTag;
    return BasicTerm(n);
  }
  static BasicTerm Fun(F symbol, std::vector<BasicTerm> args = {}) {
    return Fun(std::move(symbol), std::make_move_iterator(args.begin()),
               std::make_move_iterator(args.end()));
  }
  // The arguments taken from a range (moved from when given move iterators).
  template <class It>
  static BasicTerm Fun(F symbol, It first, It last) {
    const auto arity = static_cast<std::size_t>(std::distance(first, last));
    Node* n = Node::allocate(arity);
    BasicTerm* out = n->argsBegin();
    std::size_t made = 0;
    try {
      for (; made < arity; ++made, ++first)
        ::new (static_cast<void*>(out + made)) BasicTerm(*first);
      ::new (static_cast<void*>(&n->fun)) F(std::move(symbol));
    } catch (...) {
      while (made > 0)
        out[--made].~BasicTerm();
      Node::deallocate(n, arity);
      throw;
    }
    n->tag = static_cast<std::uint32_t>(arity);
    return BasicTerm(n);
  }

  bool isVar() const noexcept { return node_->tag == Node::varTag; }
  bool isFun() const noexcept { return node_->tag != Node::varTag; }
  // The variable's name (only for a variable; otherwise std::bad_variant_access).
  const V& var() const {
    if (!isVar()) throw std::bad_variant_access();
    return node_->var;
  }
  // The function symbol (only for a function application; otherwise std::bad_variant_access).
  const F& symbol() const {
    if (!isFun()) throw std::bad_variant_access();
    return node_->fun;
  }
  // The arguments (empty for a variable and for a constant).
  Args args() const noexcept { return Args(node_->argsBegin(), node_->arity()); }

  // Structural equality, iteratively; shared subterms compare at once.
  friend bool operator==(const BasicTerm& a, const BasicTerm& b) {
    std::vector<std::pair<const BasicTerm*, const BasicTerm*>> stack{{&a, &b}};
    while (!stack.empty()) {
      auto [x, y] = stack.back();
      stack.pop_back();
      if (x->node_ == y->node_) continue;
      if (x->node_->tag != y->node_->tag) return false;
      if (x->isVar()) {
        if (!(x->node_->var == y->node_->var)) return false;
        continue;
      }
      if (!(x->node_->fun == y->node_->fun)) return false;
      const Args xs = x->args();
      const Args ys = y->args();
      for (std::size_t i = xs.size(); i-- > 0;)
        stack.emplace_back(&xs[i], &ys[i]);
    }
    return true;
  }

private:
  // One block per term: a reference count, the tag (the arity, or `varTag`), the name, and the
  // arguments right behind the node. Blocks come from the node pool.
  struct Node {
    static constexpr std::uint32_t varTag = 0xFFFFFFFFu;

    std::atomic<std::uint32_t> refs{1};
    std::uint32_t tag = varTag;
    union {
      V var;
      F fun;
    };

    Node() noexcept {}
    ~Node() {}

    std::size_t arity() const noexcept { return tag == varTag ? 0 : tag; }
    BasicTerm* argsBegin() noexcept { return reinterpret_cast<BasicTerm*>(this + 1); }
    const BasicTerm* argsBegin() const noexcept {
      return reinterpret_cast<const BasicTerm*>(this + 1);
    }

    static std::size_t bytes(std::size_t arity) noexcept {
      return sizeof(Node) + arity * sizeof(BasicTerm);
    }
    static Node* allocate(std::size_t arity) {
      static_assert(sizeof(Node) % alignof(BasicTerm) == 0, "arguments follow the node aligned");
      static_assert(alignof(Node) <= nodePoolGranule,
                    "pool blocks are aligned to the granule only");
      if (arity >= varTag) throw std::length_error("term with too many arguments");
      const std::size_t size = bytes(arity);
      void* p =
          nodePoolEnabled && size <= nodePoolLargest ? poolAllocate(size) : ::operator new(size);
      return ::new (p) Node();
    }
    static void deallocate(Node* n, std::size_t arity) noexcept {
      const std::size_t size = bytes(arity);
      n->~Node();
      if (nodePoolEnabled && size <= nodePoolLargest)
        poolDeallocate(n, size);
      else
        ::operator delete(n);
    }
  };
  // Drops one reference; frees the node and, iteratively, the subterms only it held, so that
  // dropping a deep term never recurses.
  static void release(Node* n) noexcept {
    if (n->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    std::vector<Node*> dying;
    for (;;) {
      const std::size_t arity = n->arity();
      if (n->tag == Node::varTag) {
        n->var.~V();
      } else {
        n->fun.~F();
        BasicTerm* args = n->argsBegin();
        for (std::size_t i = 0; i < arity; ++i) {
          Node* child = std::exchange(args[i].node_, nullptr);
          if (child && child->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            dying.push_back(child);
        }
      }
      Node::deallocate(n, arity);
      if (dying.empty()) return;
      n = dying.back();
      dying.pop_back();
    }
  }

  BasicTerm() = default;
  explicit BasicTerm(Node* n) noexcept : node_(n) {}
  Node* node_ = nullptr;
};

template <class F, class V>
struct BasicRule {
  BasicTerm<F, V> lhs;
  BasicTerm<F, V> rhs;

  friend bool operator==(const BasicRule&, const BasicRule&) = default;
};

// Bottom-up fold: onVar(variable) for a variable, onFun(symbol, folded arguments) for a
// function application. Iterative post-order.
template <class F, class V, class OnVar, class OnFun>
auto fold(const BasicTerm<F, V>& t, OnVar onVar, OnFun onFun) {
  using R = std::invoke_result_t<OnVar&, const V&>;
  struct Frame {
    const BasicTerm<F, V>* term;
    std::size_t next;
  };
  std::vector<Frame> stack{{&t, 0}};
  std::vector<R> done;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.term->isVar()) {
      done.push_back(onVar(f.term->var()));
      stack.pop_back();
      continue;
    }
    const auto& args = f.term->args();
    if (f.next < args.size()) {
      const BasicTerm<F, V>* child = &args[f.next++];
      stack.push_back({child, 0});
      continue;
    }
    std::vector<R> folded(
        std::make_move_iterator(done.end() - static_cast<std::ptrdiff_t>(args.size())),
        std::make_move_iterator(done.end()));
    done.erase(done.end() - static_cast<std::ptrdiff_t>(args.size()), done.end());
    done.push_back(onFun(f.term->symbol(), std::move(folded)));
    stack.pop_back();
  }
  return std::move(done.back());
}

// Visits every subterm in pre-order.
template <class F, class V, class Visit>
void forEachPreOrder(const BasicTerm<F, V>& t, Visit visit) {
  std::vector<const BasicTerm<F, V>*> stack{&t};
  while (!stack.empty()) {
    const BasicTerm<F, V>* s = stack.back();
    stack.pop_back();
    visit(*s);
    const auto& args = s->args();
    for (std::size_t i = args.size(); i-- > 0;)
      stack.push_back(&args[i]);
  }
}

// The variable occurrences, in pre-order, repetitions included.
template <class F, class V>
std::vector<V> vars(const BasicTerm<F, V>& t) {
  std::vector<V> out;
  forEachPreOrder(t, [&out](const BasicTerm<F, V>& s) {
    if (s.isVar()) out.push_back(s.var());
  });
  return out;
}

// The function-symbol occurrences with their numbers of arguments, in pre-order.
template <class F, class V>
std::vector<std::pair<F, std::size_t>> funsWithArity(const BasicTerm<F, V>& t) {
  std::vector<std::pair<F, std::size_t>> out;
  forEachPreOrder(t, [&out](const BasicTerm<F, V>& s) {
    if (s.isFun()) out.emplace_back(s.symbol(), s.args().size());
  });
  return out;
}

// No variable occurs (the term is ground).
template <class F, class V>
bool isGround(const BasicTerm<F, V>& t) {
  bool ground = true;
  forEachPreOrder(t, [&ground](const BasicTerm<F, V>& s) { ground = ground && !s.isVar(); });
  return ground;
}

// No variable occurs twice.
template <class F, class V>
bool isLinear(const BasicTerm<F, V>& t) {
  std::vector<V> vs = vars(t);
  std::sort(vs.begin(), vs.end());
  return std::adjacent_find(vs.begin(), vs.end()) == vs.end();
}

// The ordered set of the variables of a term.
template <class F, class V>
std::set<V> varSet(const BasicTerm<F, V>& t) {
  std::vector<V> vs = vars(t);
  return std::set<V>(vs.begin(), vs.end());
}

// Whether two ordered sets have no element in common (a merge walk).
template <class V>
bool disjoint(const std::set<V>& a, const std::set<V>& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i < *j)
      ++i;
    else if (*j < *i)
      ++j;
    else
      return false;
  }
  return true;
}

// The same shape with every symbol mapped by onSymbol and every variable by onVar.
template <class F, class V, class MapF, class MapV>
auto mapTerm(const BasicTerm<F, V>& t, MapF onSymbol, MapV onVar) {
  using F2 = std::invoke_result_t<MapF&, const F&>;
  using V2 = std::invoke_result_t<MapV&, const V&>;
  using T2 = BasicTerm<F2, V2>;
  return fold(
      t, [&onVar](const V& v) { return T2::Var(onVar(v)); },
      [&onSymbol](const F& f, std::vector<T2> args) {
        return T2::Fun(onSymbol(f), std::move(args));
      });
}

template <class F, class V, class MapF, class MapV>
auto mapRule(const BasicRule<F, V>& r, MapF onSymbol, MapV onVar) {
  auto l = mapTerm(r.lhs, onSymbol, onVar);
  auto rr = mapTerm(r.rhs, onSymbol, onVar);
  return BasicRule<typename decltype(l)::Symbol, typename decltype(l)::Variable>{std::move(l),
                                                                                 std::move(rr)};
}

// Terms and rules over text names (UTF-8).
using Term = BasicTerm<std::string, std::string>;
using Rule = BasicRule<std::string, std::string>;

} // namespace quorlin::terms
