#include "checker/automata/bot_term_named.hpp"

#include "base/fatal.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <set>

namespace quorlin::zep {

namespace {

using bot_term_detail::preorder_positions;

// Whether a and b have the same symbol and arity wherever both have a symbol. A Bot in a stands
// for anything; one in b does too when `bot_in_b_matches` (compatibility), else only for a Bot in
// a (the instance order a <= b).
bool agree(const Bot_term<>& a, const Bot_term<>& b, bool bot_in_b_matches) {
  std::vector<std::pair<const Bot_term<>*, const Bot_term<>*>> stack{{&a, &b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (x->is_bot() || x->same_object(*y)) continue;
    if (y->is_bot()) {
      if (bot_in_b_matches) continue;
      return false;
    }
    if (!(x->sym() == y->sym())) return false;
    const auto& xs = x->args();
    const auto& ys = y->args();
    if (xs.size() != ys.size()) return false;
    for (std::size_t i = xs.size(); i-- > 0;)
      stack.emplace_back(&xs[i], &ys[i]);
  }
  return true;
}

template <class T>
std::vector<T> keep_last(const std::vector<T>& xs) {
  // Walk from the back: the first sighting from the back is the last occurrence.
  std::set<T, LessBy<T>> seen;
  std::vector<T> rev;
  for (std::size_t i = xs.size(); i-- > 0;)
    if (seen.insert(xs[i]).second) rev.push_back(xs[i]);
  return std::vector<T>(rev.rbegin(), rev.rend());
}

} // namespace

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

bool bot_term_compatible(const Bot_term<>& a, const Bot_term<>& b) { return agree(a, b, true); }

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

std::vector<Bot_term_opt> remove_repeats_keep_last(const std::vector<Bot_term_opt>& xs) {
  return keep_last(xs);
}
std::vector<Bot_term<>> remove_repeats_keep_last(const std::vector<Bot_term<>>& xs) {
  return keep_last(xs);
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

bool bot_term_instance_le(const Bot_term<>& s, const Bot_term<>& t) { return agree(s, t, false); }

Bot_term<> bot_term_sup_below(const std::vector<Bot_term<>>& ps, const Bot_term<>& c) {
  Bot_term<> acc = Bot();
  for (const Bot_term<>& p : ps)
    if (bot_term_instance_le(p, c)) acc = bot_term_sup(acc, p);
  return acc;
}

} // namespace quorlin::zep
