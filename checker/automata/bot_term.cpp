/*
 * Turns terms into patterns, either as trees or as numbered nodes of a DAG, and joins patterns
 * inside the DAG. Both of_term and sup work from the arguments up and obtain every function node
 * through node(), which returns the existing number when symbol and arguments are already known.
 * The hash set and the ordered set hold bare numbers and read the contents from the DAG's arrays,
 * so a node's data has to be stored there before its number is looked up. A new node then gets its
 * label from place(), and later comparisons need labels only.
 */
#include "checker/automata/bot_term.hpp"

#include "base/fatal.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <set>

namespace quorlin::zep {

namespace {

// Bottom-up rebuild of a tree with an explicit stack: `leaf` maps a leaf handle to a result,
// `node` a node handle and the results of its arguments (in order) to a result.
template <class R, class T, class LeafFn, class NodeFn>
R fold_tree(const T& t, const LeafFn& leaf, const NodeFn& node) {
  if (t.is_leaf()) return leaf(t);
  struct Frame {
    const T* t;
    std::size_t next;
    std::vector<R> done;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{&t, 0, {}});
  for (;;) {
    Frame& f = stack.back();
    const auto& args = f.t->args();
    if (f.next < args.size()) {
      const T& child = args[f.next++];
      if (child.is_leaf()) {
        f.done.push_back(leaf(child));
      } else {
        // The push may move the frames, so f is not used after it and its next was advanced
        // before. child lies in the tree, not in the stack, and stays valid.
        stack.push_back(Frame{&child, 0, {}});
        stack.back().done.reserve(child.args().size());
      }
      continue;
    }
    R r = node(*f.t, std::move(f.done));
    stack.pop_back();
    if (stack.empty()) return r;
    stack.back().done.push_back(std::move(r));
  }
}

} // namespace

namespace bot_term_detail {

// The positions of t in pre-order (a node standing at several positions is listed at each).
std::vector<const Term<>*> preorder_positions(const Term<>& t) {
  std::vector<const Term<>*> order;
  std::vector<const Term<>*> stack{&t};
  while (!stack.empty()) {
    const Term<>* u = stack.back();
    stack.pop_back();
    order.push_back(u);
    const auto& args = u->args();
    // Pushed last to first so that the first argument is popped next: f(a, g(b)) comes out as f,
    // a, g, b.
    for (std::size_t i = args.size(); i-- > 0;)
      stack.push_back(&args[i]);
  }
  return order;
}

} // namespace bot_term_detail

Bot_term<> term_to_bot_term(const Term<>& t) {
  return fold_tree<Bot_term<>>(
      t, [](const Term<>&) { return Bot(); },
      [](const Term<>& n, std::vector<Bot_term<>> kids) { return BFun(n.sym(), std::move(kids)); });
}

} // namespace quorlin::zep

namespace quorlin::zep {

using bot_term_detail::preorder_positions;

// ---- Pattern DAG --------------------------------------------------------------------------------

namespace {
// Fills Bot's slot in sym_. It is no index into syms_, so sym() must not be asked about Bot.
constexpr std::uint32_t kNoSymbol = ~std::uint32_t{0};
constexpr std::uint64_t kLabelGap = std::uint64_t{1} << 32;
} // namespace

Pattern_dag::Pattern_dag() : nodes_(16, Key_hash{this}, Key_eq{this}), order_(Order_less{this}) {
  sym_.push_back(kNoSymbol);
  // One entry more than there are nodes, so the arguments of x end where those of x + 1 begin.
  arg_begin_ = {0, 0};
  label_.push_back(0);
  order_.insert(bot());
}

std::size_t Pattern_dag::Key_hash::operator()(Id x) const noexcept {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ dag->sym_[x];
  for (Id a : dag->args(x)) {
    h ^= a + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdULL;
  }
  return static_cast<std::size_t>(h ^ (h >> 32));
}

bool Pattern_dag::Key_eq::operator()(Id x, Id y) const noexcept {
  if (dag->sym_[x] != dag->sym_[y]) return false;
  const auto xs = dag->args(x), ys = dag->args(y);
  return xs.size() == ys.size() && std::equal(xs.begin(), xs.end(), ys.begin());
}

std::uint32_t Pattern_dag::symbol_id(const Symbol& f) {
  auto [it, fresh] = sym_ids_.try_emplace(f, static_cast<std::uint32_t>(syms_.size()));
  if (fresh) syms_.push_back(f);
  return it->second;
}

std::int64_t Pattern_dag::symbol_index(const Symbol& f) const {
  auto it = sym_ids_.find(f);
  return it == sym_ids_.end() ? -1 : static_cast<std::int64_t>(it->second);
}

bool Pattern_dag::node_less(Id a, Id b) const {
  if (a == b) return false;
  if (a == bot()) return true;
  if (b == bot()) return false;
  if (sym_[a] != sym_[b]) return comparator_symbol(sym(a), sym(b)) == Ordera::Lt;
  const auto xs = args(a), ys = args(b);
  // The first differing argument decides by its label, so arguments must be placed before their
  // parent. If one list is a prefix of the other, the shorter comes first.
  for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i)
    if (xs[i] != ys[i]) return label_[xs[i]] < label_[ys[i]];
  return xs.size() < ys.size();
}

// Gives x (already in the arrays, not yet ordered) a label between its neighbours in the order;
// when there is no room, all labels are spread evenly again (the order stays).
void Pattern_dag::place(Id x) {
  const auto it = order_.insert(x).first; // x is new, and above Bot: it has a predecessor
  const std::uint64_t lo = label_[*std::prev(it)];
  const auto next = std::next(it);
  if (next == order_.end()) {
    if (lo <= ~std::uint64_t{0} - kLabelGap) {
      label_[x] = lo + kLabelGap;
      return;
    }
  } else {
    const std::uint64_t hi = label_[*next];
    // A midpoint needs a free value in between: 10 and 13 give 11, while 10 and 11 leave none.
    if (hi - lo >= 2) {
      label_[x] = lo + (hi - lo) / 2;
      return;
    }
  }
  // order_ already counts x, so x is labelled here too. With 3 nodes the step is a quarter of the
  // range and the labels are 0, 1 and 2 steps, which leaves room above the last.
  const std::uint64_t step = ~std::uint64_t{0} / (order_.size() + 1);
  std::uint64_t l = 0;
  for (Id y : order_) {
    label_[y] = l;
    l += step;
  }
}

Pattern_dag::Id Pattern_dag::node(const Symbol& f, std::span<const Id> args) {
  const auto x = static_cast<Id>(sym_.size());
  // The candidate is appended first because the hash and equality read a node by its number; if an
  // equal node exists, the appends are undone. args must not view args_ itself, which this insert
  // may move.
  sym_.push_back(symbol_id(f));
  args_.insert(args_.end(), args.begin(), args.end());
  arg_begin_.push_back(args_.size());
  label_.push_back(0);
  const auto found = nodes_.find(x);
  if (found != nodes_.end()) {
    sym_.pop_back();
    args_.resize(args_.size() - args.size());
    arg_begin_.pop_back();
    label_.pop_back();
    return *found;
  }
  nodes_.insert(x);
  place(x);
  return x;
}

Pattern_dag::Id Pattern_dag::of_term(const Term<>& t, std::vector<Id>* positions) {
  // Positions in pre-order, then numbered children first (as in proper_subterms_bot).
  const std::vector<const Term<>*> order = preorder_positions(t);
  std::vector<Id> id(order.size(), bot());
  std::vector<std::size_t> subtree(order.size(), 1);
  std::vector<Id> kids;
  for (std::size_t i = order.size(); i-- > 0;) {
    const Term<>* u = order[i];
    if (u->is_var()) continue;
    kids.clear();
    // In pre-order the first child stands at i + 1 and the next one a whole subtree later. For
    // f(g(x), y) the order is f, g, x, y: the children of f are at 1 and 1 + 2 = 3, and its own
    // size is 4.
    std::size_t c = i + 1;
    for (std::size_t k = u->args().size(); k > 0; --k) {
      kids.push_back(id[c]);
      c += subtree[c];
    }
    subtree[i] = c - i;
    id[i] = node(u->sym(), kids);
  }
  if (positions)
    for (std::size_t i = 0; i < order.size(); ++i)
      if (order[i]->is_fun()) positions->push_back(id[i]);
  return id[0];
}

Pattern_dag::Id Pattern_dag::sup(Id a, Id b) {
  auto key = [](Id x, Id y) {
    // Ordering the two numbers gives (5, 3) and (3, 5) the same memo entry.
    if (x > y) std::swap(x, y);
    return (static_cast<std::uint64_t>(x) << 32) | y;
  };
  // A pair that needs no descent has an immediate answer.
  auto immediate = [&](Id x, Id y) -> std::optional<Id> {
    if (x == bot() || x == y) return y;
    if (y == bot()) return x;
    if (auto it = sup_memo_.find(key(x, y)); it != sup_memo_.end()) return it->second;
    if (sym_[x] != sym_[y] || arity(x) != arity(y)) fatal("undefined");
    return std::nullopt;
  };
  if (auto r = immediate(a, b)) return *r;
  struct Frame {
    Id x, y;
    std::size_t next;
    std::vector<Id> done;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{a, b, 0, {}});
  for (;;) {
    Frame& f = stack.back();
    if (f.next < arity(f.x)) {
      const Id cx = args(f.x)[f.next];
      const Id cy = args(f.y)[f.next];
      ++f.next;
      if (auto r = immediate(cx, cy))
        f.done.push_back(*r);
      else
        stack.push_back(Frame{cx, cy, 0, {}});
      continue;
    }
    // Joining f(a, Bot) with f(Bot, b) arrives here with done = a, b. The symbol is a reference
    // into syms_, which does not grow in this call because the symbol already has its number.
    const Id r = node(sym(f.x), f.done);
    sup_memo_.emplace(key(f.x, f.y), r);
    stack.pop_back();
    if (stack.empty()) return r;
    stack.back().done.push_back(r);
  }
}

void Pattern_dag::sort_by_order(std::vector<Id>& xs) const {
  // Later nodes may change the labels but not their relative order, so a sorted list stays sorted.
  std::sort(xs.begin(), xs.end(), [this](Id x, Id y) { return label_[x] < label_[y]; });
}

} // namespace quorlin::zep
