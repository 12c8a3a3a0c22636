// First-order terms and rewrite rules over names: variables and function symbols applied to
// argument lists.
//
// Invariants:
// - A term is immutable and shares its subterms; copying a term copies one pointer.
// - Nothing here recurses over the depth of a term: traversals use explicit stacks, and freeing
//   a term detaches its subterms iteratively, so terms nested millions deep are safe to build,
//   compare, fold and drop.
// - Occurrence order is pre-order: a function symbol before its arguments, arguments from left
//   to right; for a rule, its left side before its right side.
#pragma once

#include "base/node_pool.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::terms {

template <class F, class V>
class BasicTerm {
public:
  using Symbol = F;
  using Variable = V;

  static BasicTerm Var(V name) {
    BasicTerm t;
    t.node_ = std::allocate_shared<Node>(NodeAllocator<Node>{},
                                         Head(std::in_place_index<0>, std::move(name)));
    return t;
  }
  static BasicTerm Fun(F symbol, std::vector<BasicTerm> args = {}) {
    BasicTerm t;
    t.node_ = std::allocate_shared<Node>(NodeAllocator<Node>{},
                                         Head(std::in_place_index<1>, std::move(symbol)));
    t.node_->args = std::move(args);
    return t;
  }

  bool isVar() const noexcept { return node_->head.index() == 0; }
  bool isFun() const noexcept { return node_->head.index() == 1; }
  // The variable's name (only for a variable).
  const V& var() const { return std::get<0>(node_->head); }
  // The function symbol (only for a function application).
  const F& symbol() const { return std::get<1>(node_->head); }
  // The arguments (empty for a variable and for a constant).
  const std::vector<BasicTerm>& args() const noexcept { return node_->args; }

  // Structural equality, iteratively; shared subterms compare at once.
  friend bool operator==(const BasicTerm& a, const BasicTerm& b) {
    std::vector<std::pair<const BasicTerm*, const BasicTerm*>> stack{{&a, &b}};
    while (!stack.empty()) {
      auto [x, y] = stack.back();
      stack.pop_back();
      if (x->node_ == y->node_) continue;
      if (x->node_->head != y->node_->head) return false;
      const auto& xs = x->args();
      const auto& ys = y->args();
      if (xs.size() != ys.size()) return false;
      for (std::size_t i = xs.size(); i-- > 0;)
        stack.emplace_back(&xs[i], &ys[i]);
    }
    return true;
  }

private:
  using Head = std::variant<V, F>;

  struct Node {
    explicit Node(Head h) : head(std::move(h)) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Detaches the subterms that only this node holds, one level at a time, so that dropping
    // a deep term never recurses.
    ~Node() {
      if (args.empty()) return;
      std::vector<std::shared_ptr<Node>> dying;
      auto detach = [&dying](std::vector<BasicTerm>& xs) {
        for (BasicTerm& x : xs)
          if (x.node_ && x.node_.use_count() == 1) dying.push_back(std::move(x.node_));
      };
      detach(args);
      while (!dying.empty()) {
        std::shared_ptr<Node> n = std::move(dying.back());
        dying.pop_back();
        detach(n->args);
      }
    }

    Head head;
    std::vector<BasicTerm> args;
  };

  BasicTerm() = default;
  std::shared_ptr<Node> node_;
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
