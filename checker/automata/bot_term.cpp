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

// The positions of t in pre-order (a node standing at several positions is listed at each).
std::vector<const Term<>*> preorder_positions(const Term<>& t) {
  std::vector<const Term<>*> order;
  std::vector<const Term<>*> stack{&t};
  while (!stack.empty()) {
    const Term<>* u = stack.back();
    stack.pop_back();
    order.push_back(u);
    const auto& args = u->args();
    for (std::size_t i = args.size(); i-- > 0;)
      stack.push_back(&args[i]);
  }
  return order;
}

Ordera bot_compare(const Bot_term<>& a, const Bot_term<>& b) { return Compare<Bot_term<>>{}(a, b); }

} // namespace

Bot_term<> term_to_bot_term(const Term<>& t) {
  return fold_tree<Bot_term<>>(
      t, [](const Term<>&) { return Bot(); },
      [](const Term<>& n, std::vector<Bot_term<>> kids) { return BFun(n.sym(), std::move(kids)); });
}

std::pair<Bot_term<>, Bot_term<>> term_pair_to_bot_terms(const std::pair<Term<>, Term<>>& rule) {
  return {term_to_bot_term(rule.first), term_to_bot_term(rule.second)};
}

std::vector<Bot_term<>> proper_subterms_bot(const std::vector<Term<>>& ts) {
  std::vector<Bot_term<>> out;
  for (const Term<>& t : ts) {
    if (t.is_var()) continue;
    // List the positions in pre-order, then convert them children first (reverse pre-order), so
    // every position is converted once and shares its arguments' conversions. A node may stand at
    // several positions, so positions are told apart by their place in the list, not by address:
    // the first argument of position i is at i + 1, and each further one follows the subtree of
    // the one before.
    const std::vector<const Term<>*> order = preorder_positions(t);
    std::vector<Bot_term<>> conv(order.size());
    std::vector<std::size_t> subtree_size(order.size(), 1);
    for (std::size_t i = order.size(); i-- > 0;) {
      const Term<>* u = order[i];
      if (u->is_var()) continue; // stays Bot, one position
      std::vector<Bot_term<>> kids;
      kids.reserve(u->args().size());
      std::size_t c = i + 1;
      for (std::size_t k = u->args().size(); k > 0; --k) {
        kids.push_back(conv[c]);
        c += subtree_size[c];
      }
      subtree_size[i] = c - i;
      conv[i] = BFun(u->sym(), std::move(kids));
    }
    out.insert(out.end(), conv.begin() + 1, conv.end());
  }
  return out;
}

bool bot_term_compatible(const Bot_term<>& a, const Bot_term<>& b) {
  std::vector<std::pair<const Bot_term<>*, const Bot_term<>*>> stack{{&a, &b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (x->is_bot() || y->is_bot() || x->same_object(*y)) continue;
    if (!(x->sym() == y->sym())) return false;
    const auto& xs = x->args();
    const auto& ys = y->args();
    if (xs.size() != ys.size()) return false;
    for (std::size_t i = xs.size(); i-- > 0;)
      stack.emplace_back(&xs[i], &ys[i]);
  }
  return true;
}

Bot_term<> bot_term_sup(const Bot_term<>& a, const Bot_term<>& b) {
  struct Frame {
    const Bot_term<>* x;
    const Bot_term<>* y;
    std::size_t next;
    std::vector<Bot_term<>> done;
  };
  // A pair that needs no descent has an immediate answer.
  auto immediate = [](const Bot_term<>& x, const Bot_term<>& y) -> const Bot_term<>* {
    if (x.is_bot()) return &y;
    if (y.is_bot() || x.same_object(y)) return &x;
    if (!(x.sym() == y.sym()) || x.args().size() != y.args().size()) fatal("undefined");
    return nullptr;
  };
  if (const Bot_term<>* r = immediate(a, b)) return *r;
  std::vector<Frame> stack;
  stack.push_back(Frame{&a, &b, 0, {}});
  for (;;) {
    Frame& f = stack.back();
    const auto& xs = f.x->args();
    if (f.next < xs.size()) {
      const Bot_term<>& cx = xs[f.next];
      const Bot_term<>& cy = f.y->args()[f.next];
      ++f.next;
      if (const Bot_term<>* r = immediate(cx, cy))
        f.done.push_back(*r);
      else
        stack.push_back(Frame{&cx, &cy, 0, {}});
      continue;
    }
    Bot_term<> r = BFun(f.x->sym(), std::move(f.done));
    stack.pop_back();
    if (stack.empty()) return r;
    stack.back().done.push_back(std::move(r));
  }
}

Bot_term_opt bot_term_sup_opt(const Bot_term_opt& x, const Bot_term_opt& y) {
  if (!x || !y) return std::nullopt;
  if (!bot_term_compatible(*x, *y)) return std::nullopt;
  return bot_term_sup(*x, *y);
}

namespace {
struct OptLess {
  bool operator()(const Bot_term_opt& a, const Bot_term_opt& b) const {
    return Compare<Bot_term_opt>{}(a, b) == Ordera::Lt;
  }
};
struct BotLess {
  bool operator()(const Bot_term<>& a, const Bot_term<>& b) const {
    return bot_compare(a, b) == Ordera::Lt;
  }
};

template <class T, class Less>
std::vector<T> keep_last(const std::vector<T>& xs) {
  // Walk from the back: the first sighting from the back is the last occurrence.
  std::set<T, Less> seen;
  std::vector<T> rev;
  for (std::size_t i = xs.size(); i-- > 0;)
    if (seen.insert(xs[i]).second) rev.push_back(xs[i]);
  return std::vector<T>(rev.rbegin(), rev.rend());
}
} // namespace

std::vector<Bot_term_opt> remove_repeats_keep_last(const std::vector<Bot_term_opt>& xs) {
  return keep_last<Bot_term_opt, OptLess>(xs);
}
std::vector<Bot_term<>> remove_repeats_keep_last(const std::vector<Bot_term<>>& xs) {
  return keep_last<Bot_term<>, BotLess>(xs);
}

std::vector<Bot_term_opt> bot_term_sup_saturate(const std::vector<Bot_term_opt>& xs) {
  // saturate(x : rest) = dedup(x, R..., sup_opt(x, r) for r in R), R = saturate(rest);
  // computed from the back of the list instead of by recursion.
  std::vector<Bot_term_opt> r;
  for (std::size_t k = xs.size(); k-- > 0;) {
    const Bot_term_opt& x = xs[k];
    std::vector<Bot_term_opt> next;
    next.reserve(2 * r.size() + 1);
    next.push_back(x);
    next.insert(next.end(), r.begin(), r.end());
    for (const Bot_term_opt& m : r)
      next.push_back(bot_term_sup_opt(x, m));
    r = remove_repeats_keep_last(next);
  }
  return r;
}

std::vector<Bot_term<>> bot_term_list_helper(const std::vector<Term<>>& ts) {
  std::vector<Bot_term<>> s = remove_repeats_keep_last(proper_subterms_bot(ts));
  std::vector<Bot_term_opt> present(s.begin(), s.end());
  std::vector<Bot_term_opt> sat = bot_term_sup_saturate(present);
  std::vector<Bot_term<>> out;
  bool has_bot = false;
  for (const Bot_term_opt& x : sat) {
    if (!x) continue;
    if (x->is_bot()) has_bot = true;
    out.push_back(*x);
  }
  if (!has_bot) out.insert(out.begin(), Bot());
  return out;
}

bool bot_term_instance_le(const Bot_term<>& s, const Bot_term<>& t) {
  std::vector<std::pair<const Bot_term<>*, const Bot_term<>*>> stack{{&s, &t}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (x->is_bot() || x->same_object(*y)) continue;
    if (y->is_bot()) return false;
    if (!(x->sym() == y->sym())) return false;
    const auto& xs = x->args();
    const auto& ys = y->args();
    if (xs.size() != ys.size()) return false;
    for (std::size_t i = xs.size(); i-- > 0;)
      stack.emplace_back(&xs[i], &ys[i]);
  }
  return true;
}

Bot_term<> bot_term_sup_below(const std::vector<Bot_term<>>& ps, const Bot_term<>& c) {
  Bot_term<> acc = Bot();
  for (const Bot_term<>& p : ps)
    if (bot_term_instance_le(p, c)) acc = bot_term_sup(acc, p);
  return acc;
}

} // namespace quorlin::zep

namespace quorlin::zep {

// ---- Pattern DAG --------------------------------------------------------------------------------

namespace {
constexpr std::uint32_t kNoSymbol = ~std::uint32_t{0};
constexpr std::uint64_t kLabelGap = std::uint64_t{1} << 32;
} // namespace

Pattern_dag::Pattern_dag() : nodes_(16, Key_hash{this}, Key_eq{this}), order_(Order_less{this}) {
  sym_.push_back(kNoSymbol);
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
    if (hi - lo >= 2) {
      label_[x] = lo + (hi - lo) / 2;
      return;
    }
  }
  const std::uint64_t step = ~std::uint64_t{0} / (order_.size() + 1);
  std::uint64_t l = 0;
  for (Id y : order_) {
    label_[y] = l;
    l += step;
  }
}

Pattern_dag::Id Pattern_dag::node(const Symbol& f, std::span<const Id> args) {
  const auto x = static_cast<Id>(sym_.size());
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
    const Id r = node(sym(f.x), f.done);
    sup_memo_.emplace(key(f.x, f.y), r);
    stack.pop_back();
    if (stack.empty()) return r;
    stack.back().done.push_back(r);
  }
}

Bot_term<> Pattern_dag::to_bot_term(Id root) {
  if (trees_.size() < size()) trees_.resize(size());
  auto built = [this](Id x) { return x == bot() || trees_[x].is_node(); };
  std::vector<Id> stack{root};
  while (!stack.empty()) {
    const Id x = stack.back();
    if (built(x)) {
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (Id a : args(x))
      if (!built(a)) {
        stack.push_back(a);
        ready = false;
      }
    if (!ready) continue;
    std::vector<Bot_term<>> kids;
    kids.reserve(arity(x));
    for (Id a : args(x))
      kids.push_back(trees_[a]);
    trees_[x] = BFun(sym(x), std::move(kids));
    stack.pop_back();
  }
  return trees_[root];
}

void Pattern_dag::sort_by_order(std::vector<Id>& xs) const {
  std::sort(xs.begin(), xs.end(), [this](Id x, Id y) { return label_[x] < label_[y]; });
}

} // namespace quorlin::zep
