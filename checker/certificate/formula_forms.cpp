// The forms of formulas: predicate form, negation normal form and ACI normal form.
#include "checker/certificate/formula_forms.hpp"
#include "checker/certificate/formula_forms_named.hpp"

#include "base/fatal.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

using detail::ExprNode;
using detail::ExprPtr;

namespace {

// Post-order over a DAG of keys: every key is built once, after its children. `kids(k)` lists
// the children of k; `build(k, get)` builds k's value, `get(child)` giving a child's value.
template <class R, class Key, class Hash, class Kids, class Build>
R post_order(const Key& root, const Kids& kids, const Build& build) {
  // Finished values, looked up by key. A key is stored here only after its build has returned, so
  // presence in the map means the value is complete.
  std::unordered_map<Key, R, Hash> done;
  struct Frame {
    Key k;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  // A lookup of a child that kids did not list throws from at(), so kids and build must name
  // exactly the same children, the mode included where it is part of the key.
  auto get = [&done](const Key& k) -> const R& { return done.at(k); };
  while (!stack.empty()) {
    // Two parents may both push a child before it is built. The copy met later finds the value in
    // the map and is dropped, which keeps it to one build per key.
    if (done.count(stack.back().k)) {
      stack.pop_back();
      continue;
    }
    if (!stack.back().expanded) {
      // The flag is set before the children are pushed, because push_back may move the frames and
      // would leave a reference to this one dangling.
      stack.back().expanded = true;
      std::vector<Key> ks = kids(stack.back().k);
      // Pushing from last to first puts the first child on top, so children are built from left to
      // right.
      for (std::size_t i = ks.size(); i-- > 0;)
        if (!done.count(ks[i])) stack.push_back(Frame{ks[i], false});
      continue;
    }
    Key k = stack.back().k;
    stack.pop_back();
    R r = build(k, get);
    done.emplace(std::move(k), std::move(r));
  }
  return done.at(root);
}

// Hashes the address, not the contents: sharing is recognised by node, and equal subexpressions
// held in different nodes are walked separately.
struct Ptr_hash {
  std::size_t operator()(const ExprPtr& p) const noexcept {
    return std::hash<const void*>{}(p.get());
  }
};
struct Ptr_mode_hash {
  std::size_t operator()(const std::pair<ExprPtr, bool>& k) const noexcept {
    // The mode takes the lowest bit, so the plain and the negated key of one node hash
    // differently.
    return std::hash<const void*>{}(k.first.get()) * 2 + (k.second ? 1 : 0);
  }
};

} // namespace

// ---- Predicate form
// ------------------------------------------------------------------------------

Form term_guard() {
  // Built on the first call and handed out from then on. As the walks remember results by node
  // address, one common guard node spares a new conversion under each quantifier.
  static const Form g = Pred(Predicate::Inl(R1Terms()), {Vara(Nat(0))});
  return g;
}

Form formula_to_form(const Formula& phi) {
  using Key = ExprPtr;
  auto kids = [](const Key& n) {
    std::vector<Key> out;
    const auto alt = static_cast<Formula_alt>(n->alt);
    // The child of an atom is a relation, not a formula. It must stay out of the walk, since build
    // would read its tag as a Formula_alt.
    if (alt == Formula_alt::FRR1 || alt == Formula_alt::FRR2) return out;
    for (std::size_t i = 0; i < n->kid_count(); ++i)
      out.push_back(n->kid(i));
    return out;
  };
  auto build = [](const Key& n, const auto& get) -> Form {
    switch (static_cast<Formula_alt>(n->alt)) {
    case Formula_alt::FRR1:
      return Pred(Predicate::Inl(Rr1_rel::from_node(n->kid(0))), {Vara(n->post_n1())});
    case Formula_alt::FRR2:
      return Pred(Predicate::Inr(Rr2_rel::from_node(n->kid(0))),
                  {Vara(n->post_n1()), Vara(n->post_n2())});
    case Formula_alt::FAnd: {
      // Starting from the unit and wrapping from the last member to the first gives the
      // right-nested chain: the list a, b becomes And(a, And(b, TT)), and an empty list is TT
      // alone.
      Form acc = TT();
      for (std::size_t i = n->kid_count(); i-- > 0;)
        acc = And(get(n->kid(i)), acc);
      return acc;
    }
    case Formula_alt::FOr: {
      // The same chain with FF as its end, so an empty disjunction is false.
      Form acc = FF();
      for (std::size_t i = n->kid_count(); i-- > 0;)
        acc = Or(get(n->kid(i)), acc);
      return acc;
    }
    case Formula_alt::FNot:
      return Neg(get(n->kid(0)));
    case Formula_alt::FExists:
      // The guard is conjoined here but is a premise under Forall. This keeps the quantifiers
      // dual: with g the guard, the negation of Exists(And(g, p)) and Forall(Impl(g, Neg p)) both
      // reach the negation normal form Forall(Or(Neg g, Neg p)).
      return Exists(And(term_guard(), get(n->kid(0))));
    case Formula_alt::FForall:
      return Forall(Impl(term_guard(), get(n->kid(0))));
    }
    fatal("undefined");
  };
  return post_order<Form, Key, Ptr_hash>(phi.ptr(), kids, build);
}

// ---- Negation normal form
// ------------------------------------------------------------------------

namespace {

// Key: a node and whether its negation is wanted. Neg nodes only switch the mode, so a chain of
// negations reduces by parity.
Form nnf_of(const Form& f, bool negated) {
  using Key = std::pair<ExprPtr, bool>;
  // The modes listed here must match those that build asks for through sub. A node needed both
  // plainly and negated counts as two keys, so it is built at most twice.
  auto kids = [](const Key& k) {
    std::vector<Key> out;
    const ExprPtr& n = k.first;
    const bool neg = k.second;
    switch (static_cast<Form_alt>(n->alt)) {
    case Form_alt::FF:
    case Form_alt::TT:
    case Form_alt::Pred:
      break;
    case Form_alt::And:
    case Form_alt::Or:
      out = {{n->kid(0), neg}, {n->kid(1), neg}};
      break;
    case Form_alt::Impl:
      // An implication a to b is read as not a or b, so the left operand takes the opposite mode
      // and the right one keeps the current mode.
      out = {{n->kid(0), !neg}, {n->kid(1), neg}};
      break;
    case Form_alt::Neg:
      out = {{n->kid(0), !neg}};
      break;
    case Form_alt::Forall:
    case Form_alt::Exists:
      out = {{n->kid(0), neg}};
      break;
    }
    return out;
  };
  auto build = [](const Key& k, const auto& get) -> Form {
    const ExprPtr& n = k.first;
    const bool neg = k.second;
    auto sub = [&](std::size_t i, bool m) { return get(Key{n->kid(i), m}); };
    switch (static_cast<Form_alt>(n->alt)) {
    case Form_alt::FF:
      return neg ? TT() : FF();
    case Form_alt::TT:
      return neg ? FF() : TT();
    case Form_alt::Pred: {
      Form self = Form::from_node(n); // the input's own predicate node, shared
      return neg ? Neg(self) : self;
    }
    case Form_alt::And:
      // A wanted negation is pushed inwards by De Morgan's laws: the connective is swapped and
      // both operands are taken in negated mode.
      return neg ? Or(sub(0, true), sub(1, true)) : And(sub(0, false), sub(1, false));
    case Form_alt::Or:
      return neg ? And(sub(0, true), sub(1, true)) : Or(sub(0, false), sub(1, false));
    case Form_alt::Impl:
      // The negation of a to b is a and not b, hence the left operand is plain and only the right
      // one is negated.
      return neg ? And(sub(0, false), sub(1, true)) : Or(sub(0, true), sub(1, false));
    case Form_alt::Neg:
      // No node is made for a negation. For Neg(Neg(p)) in plain mode the walk asks for Neg(p)
      // negated, then for p plain, and returns p's own result.
      return sub(0, !neg);
    case Form_alt::Forall:
      return neg ? Exists(sub(0, true)) : Forall(sub(0, false));
    case Form_alt::Exists:
      return neg ? Forall(sub(0, true)) : Exists(sub(0, false));
    }
    fatal("undefined");
  };
  return post_order<Form, Key, Ptr_mode_hash>(Key{f.ptr(), negated}, kids, build);
}

} // namespace

Form nnf_form(const Form& f) { return nnf_of(f, false); }
Form neg_nnf_form(const Form& f) { return nnf_of(f, true); }

// ---- ACI normal form
// ------------------------------------------------------------------------------

namespace {

// Folds v into h in an order-dependent way, so lists with the same members in another order will
// usually hash differently, as structural equality also tells them apart.
std::size_t mix(std::size_t h, std::size_t v) noexcept {
  return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}
// Numbers for which to_u64 gives no value share one constant. They collide, which costs time but
// no correctness, because a hash match is followed by an equality test.
std::size_t hash_nat(const Nat& n) noexcept {
  auto v = n.to_u64();
  return v ? std::hash<std::uint64_t>{}(*v) : 0x5bd1e995U;
}

// A hash of expression nodes that agrees with structural equality (equal values hash alike),
// remembered per node, so shared subexpressions are hashed once.
class Node_hasher {
public:
  std::size_t operator()(const ExprPtr& root) {
    auto it = memo_.find(root.get());
    if (it != memo_.end()) return it->second;
    // Holding the roots keeps every remembered node alive, so no address is reused.
    roots_.push_back(root);
    std::vector<std::pair<const ExprNode*, bool>> stack{{root.get(), false}};
    while (!stack.empty()) {
      // The pair is copied out of the stack, so n stays usable after emplace_back has moved the
      // stack's storage.
      auto [n, expanded] = stack.back();
      if (memo_.count(n)) {
        stack.pop_back();
        continue;
      }
      if (!expanded) {
        stack.back().second = true;
        for (std::size_t i = 0; i < n->kid_count(); ++i)
          if (!memo_.count(n->kid(i).get())) stack.emplace_back(n->kid(i).get(), false);
        continue;
      }
      stack.pop_back();
      memo_.emplace(n, own_hash(*n));
    }
    return memo_.at(root.get());
  }

private:
  // Needs the hashes of all children in memo_, which the post-order walk above ensures; a missing
  // one would throw.
  std::size_t own_hash(const ExprNode& n) const {
    std::size_t h = mix(static_cast<std::size_t>(n.fam), n.alt);
    h = mix(h, n.polarity);
    h = mix(h, n.pos * 7u + n.ext);
    for (std::size_t i = 0; i < n.kid_count(); ++i)
      h = mix(h, memo_.at(n.kid(i).get()));
    if (n.extra) {
      for (const Ftrs& r : n.extra->refs)
        h = mix(h, hash_nat(r.number()) * 2 + r.alt());
      h = mix(h, hash_nat(n.extra->pre_n));
      h = mix(h, hash_nat(n.extra->post_n1));
      h = mix(h, hash_nat(n.extra->post_n2));
      // Only the top of an argument term is hashed: a leaf by its number, any other term by its
      // argument count. Different terms may collide, but equal ones still agree, and that is all
      // the index needs.
      for (const Terma<>& t : n.extra->targs)
        h = mix(h, t.is_leaf() ? hash_nat(t.leaf()) : 0x2545f491U + t.args().size());
    }
    return h;
  }

  std::unordered_map<const ExprNode*, std::size_t> memo_;
  std::vector<ExprPtr> roots_;
};

// An open conjunction or disjunction under construction: the list in order (removed members
// stay as dead entries), with an index from hashes to positions for the membership tests.
// Positions are virtual (the first entry has position `base_`), so adding in front is O(1).
class List_builder {
public:
  explicit List_builder(Aci_alt kind) : kind_(kind) {}

  Aci_alt kind() const noexcept { return kind_; }
  std::size_t size() const noexcept { return alive_; }

  // The position of a member equal to v, if any.
  std::optional<long long> find(const Form_list_aci& v, std::size_t h) const {
    // Different members can share a hash and erased members keep their index entry, so each
    // candidate must be both alive and equal before its position is returned.
    auto [b, e] = where_.equal_range(h);
    for (auto it = b; it != e; ++it) {
      const Entry& en = items_[static_cast<std::size_t>(it->second - base_)];
      if (en.alive && en.v == v) return it->second;
    }
    return std::nullopt;
  }
  void push_front(Form_list_aci v, std::size_t h) {
    items_.push_front(Entry{std::move(v), h, true});
    // The base is lowered first because the new front entry takes the position base_. With a at 0
    // and b at 1, adding c gives base_ -1 and c at -1, while a is still found at 0, now slot 1 of
    // the deque.
    --base_;
    where_.emplace(h, base_);
    ++alive_;
  }
  void push_back(Form_list_aci v, std::size_t h) {
    items_.push_back(Entry{std::move(v), h, true});
    where_.emplace(h, base_ + static_cast<long long>(items_.size()) - 1);
    ++alive_;
  }
  // The position must be that of a live member, as returned by find; erasing one twice would make
  // alive_ too small. The entry stays in place so that no other position shifts.
  void erase(long long pos) {
    items_[static_cast<std::size_t>(pos - base_)].alive = false;
    --alive_;
  }
  // The live members in order, with their hashes.
  std::vector<std::pair<Form_list_aci, std::size_t>> members() const {
    std::vector<std::pair<Form_list_aci, std::size_t>> out;
    out.reserve(alive_);
    for (const Entry& en : items_)
      if (en.alive) out.emplace_back(en.v, en.h);
    return out;
  }
  Form_list_aci value() const {
    std::vector<Form_list_aci> xs;
    xs.reserve(alive_);
    for (const Entry& en : items_)
      if (en.alive) xs.push_back(en.v);
    return kind_ == Aci_alt::And_aci ? And_aci(xs) : Or_aci(xs);
  }

private:
  struct Entry {
    Form_list_aci v;
    std::size_t h;
    bool alive;
  };
  Aci_alt kind_;
  std::deque<Entry> items_;
  long long base_ = 0;
  std::unordered_multimap<std::size_t, long long> where_;
  std::size_t alive_ = 0;
};

// A converted operand: a finished value, or an open list that the caller may extend in place.
struct Acc {
  // Counts only while list is null; an operand with an open list carries a default value here.
  Form_list_aci value;
  std::unique_ptr<List_builder> list;

  static Acc of(Form_list_aci v) { return Acc{std::move(v), nullptr}; }
  // Builds a new value from all live members on each call for an open list, so it is left until a
  // closed value is really needed.
  Form_list_aci finish() const { return list ? list->value() : value; }
  bool is_alt(Aci_alt a) const { return list ? list->kind() == a : value.alt() == a; }
};

// The merges of form_to_aci, over operands that are finished values or open lists.
class Aci_merger {
public:
  Acc merge(Aci_alt kind, Acc x, Acc y) {
    // The unit disappears and the zero absorbs: for a conjunction TT is the unit and FF the zero,
    // for a disjunction the reverse. Testing them first keeps both constants out of the lists.
    const Aci_alt unit = kind == Aci_alt::And_aci ? Aci_alt::TT_aci : Aci_alt::FF_aci;
    const Aci_alt zero = kind == Aci_alt::And_aci ? Aci_alt::FF_aci : Aci_alt::TT_aci;
    if (x.is_alt(unit)) return y;
    if (x.is_alt(zero)) return x;
    if (y.is_alt(unit)) return x;
    if (y.is_alt(zero)) return y;
    const bool xl = x.is_alt(kind);
    const bool yl = y.is_alt(kind);
    if (xl && yl) {
      // xs without the members of ys, then ys: extend the longer list in place.
      auto bx = builder(std::move(x), kind);
      auto by = builder(std::move(y), kind);
      // The work follows the shorter list, so a long one is not copied at each merge. Both
      // branches give the same order: the members of x that are not in y, then those of y.
      if (bx->size() >= by->size()) {
        auto ys = by->members();
        // Common members are erased before y's are appended, so that they end up in y's place. For
        // x = a, b, c and y = b, d this leaves a, c and then gives a, c, b, d.
        for (const auto& [v, h] : ys)
          if (auto pos = bx->find(v, h)) bx->erase(*pos);
        for (auto& [v, h] : ys)
          bx->push_back(std::move(v), h);
        return Acc{Form_list_aci(), std::move(bx)};
      }
      auto xs = bx->members();
      // Going backwards keeps x's order when adding in front. For x = a, b and y = b, c, d the
      // member b is skipped and a is put first, giving a, b, c, d.
      for (std::size_t i = xs.size(); i-- > 0;)
        if (!by->find(xs[i].first, xs[i].second)) by->push_front(xs[i].first, xs[i].second);
      return Acc{Form_list_aci(), std::move(by)};
    }
    if (xl || yl) {
      // The single operand goes in front of the list unless it is already a member.
      Acc& l = xl ? x : y;
      Form_list_aci z = (xl ? y : x).finish();
      auto b = builder(std::move(l), kind);
      const std::size_t h = hash_(z.ptr());
      // The front is used even when the single operand stood on the right: merging the list a, b
      // with c gives c, a, b.
      if (!b->find(z, h)) b->push_front(std::move(z), h);
      return Acc{Form_list_aci(), std::move(b)};
    }
    Form_list_aci vx = x.finish();
    Form_list_aci vy = y.finish();
    // Two equal single operands collapse to one value, not to a list of one, so a list started
    // below has two different members.
    if (vx == vy) return Acc::of(std::move(vx));
    auto b = std::make_unique<List_builder>(kind);
    const std::size_t hx = hash_(vx.ptr());
    const std::size_t hy = hash_(vy.ptr());
    b->push_back(std::move(vx), hx);
    b->push_back(std::move(vy), hy);
    return Acc{Form_list_aci(), std::move(b)};
  }

private:
  std::unique_ptr<List_builder> builder(Acc a, Aci_alt kind) {
    // An open list is taken over with its index intact. A finished value has to be indexed again
    // member by member, which is why unshared operands are passed on open.
    if (a.list) return std::move(a.list);
    auto b = std::make_unique<List_builder>(kind);
    for (const Form_list_aci& m : a.value.list())
      b->push_back(m, hash_(m.ptr()));
    return b;
  }

  // One hasher serves all merges of a walk, so a member that moves up through several lists is
  // hashed once.
  Node_hasher hash_;
};

} // namespace

Form_list_aci merge_and_aci(const Form_list_aci& x, const Form_list_aci& y) {
  return Aci_merger().merge(Aci_alt::And_aci, Acc::of(x), Acc::of(y)).finish();
}
Form_list_aci merge_or_aci(const Form_list_aci& x, const Form_list_aci& y) {
  return Aci_merger().merge(Aci_alt::Or_aci, Acc::of(x), Acc::of(y)).finish();
}

// Runs on two stacks: frames hold the nodes in progress, values the converted operands, and each
// completed node leaves exactly one value. Stage 0 is a new node, 1 has its first operand
// converted, 2 has both. For And(a, And(b, TT)) the inner node gives b, since TT is the unit, and
// the outer one the list a, b.
Form_list_aci form_to_aci(const Form& f) {
  Aci_merger merger;
  // Finished values of shared nodes; an unshared node's open list goes to its parent as it is.
  std::unordered_map<const ExprNode*, Form_list_aci> memo;
  struct Frame {
    // A pointer to the handle held by the parent, not a copy of it: a copy would raise the use
    // count that finish_node tests and make each node look shared.
    const ExprPtr* p;
    int stage;
  };
  std::vector<Frame> stack{{&f.ptr(), 0}};
  std::vector<Acc> values;
  auto finish_node = [&](const ExprPtr& n) {
    // A node with several holders may be met again, so its list is closed and remembered;
    // otherwise one parent could extend a list that another also uses. With a single holder the
    // list can stay open.
    if (n.use_count() > 1) {
      Form_list_aci v = values.back().finish();
      values.back() = Acc::of(v);
      memo.emplace(n.get(), std::move(v));
    }
  };
  while (!stack.empty()) {
    Frame& fr = stack.back();
    const ExprPtr& n = *fr.p;
    if (fr.stage == 0) {
      auto it = memo.find(n.get());
      if (it != memo.end()) {
        values.push_back(Acc::of(it->second));
        stack.pop_back();
        continue;
      }
    }
    const auto alt = static_cast<Form_alt>(n->alt);
    switch (alt) {
    case Form_alt::FF:
      values.push_back(Acc::of(FF_aci()));
      break;
    case Form_alt::TT:
      values.push_back(Acc::of(TT_aci()));
      break;
    case Form_alt::Pred: {
      Form p = Form::from_node(n);
      values.push_back(Acc::of(Pred_aci(true, p.pred(), p.args())));
      break;
    }
    case Form_alt::Neg: {
      Form a = Form::from_node(n->kid(0));
      // In negation normal form a negation stands directly on a predicate. Both are turned into
      // one negative atom here, and the predicate gets no frame of its own.
      if (a.alt() != Form_alt::Pred) fatal("undefined");
      values.push_back(Acc::of(Pred_aci(false, a.pred(), a.args())));
      break;
    }
    case Form_alt::Impl:
      fatal("undefined");
    case Form_alt::And:
    case Form_alt::Or:
    case Form_alt::Forall:
    case Form_alt::Exists: {
      // The first operand (a quantifier's body) is converted first.
      if (fr.stage == 0) {
        fr.stage = 1;
        stack.push_back(Frame{&n->kid(0), 0});
        continue;
      }
      if (alt == Form_alt::Forall || alt == Form_alt::Exists) {
        // A quantifier ends the surrounding chain, so the body's list is closed before it is
        // wrapped.
        Form_list_aci body = values.back().finish();
        values.back() = Acc::of(alt == Form_alt::Forall ? Forall_aci(body) : Exists_aci(body));
        break;
      }
      const Aci_alt kind = alt == Form_alt::And ? Aci_alt::And_aci : Aci_alt::Or_aci;
      const Aci_alt zero = alt == Form_alt::And ? Aci_alt::FF_aci : Aci_alt::TT_aci;
      if (fr.stage == 1) {
        // A zero on the left decides: the right operand is not converted.
        if (values.back().is_alt(zero)) break;
        fr.stage = 2;
        stack.push_back(Frame{&n->kid(1), 0});
        continue;
      }
      // The right operand was converted last and is therefore on top; swapping the two would
      // change the order of the resulting list.
      Acc y = std::move(values.back());
      values.pop_back();
      Acc x = std::move(values.back());
      values.back() = merger.merge(kind, std::move(x), std::move(y));
      break;
    }
    }
    const ExprPtr& done = *stack.back().p;
    stack.pop_back();
    finish_node(done);
  }
  return values.back().finish();
}

Form_list_aci aci_sort(const Form_list_aci& f) {
  using Key = ExprPtr;
  auto kids = [](const Key& n) {
    std::vector<Key> out;
    const auto alt = static_cast<Aci_alt>(n->alt);
    // The children of a predicate are not ACI formulas and must not be walked as such.
    if (alt == Aci_alt::TT_aci || alt == Aci_alt::FF_aci || alt == Aci_alt::Pred_aci) return out;
    for (std::size_t i = 0; i < n->kid_count(); ++i)
      out.push_back(n->kid(i));
    return out;
  };
  auto build = [](const Key& n, const auto& get) -> Form_list_aci {
    const auto alt = static_cast<Aci_alt>(n->alt);
    switch (alt) {
    case Aci_alt::TT_aci:
    case Aci_alt::FF_aci:
    case Aci_alt::Pred_aci:
      return Form_list_aci::from_node(n);
    case Aci_alt::And_aci:
    case Aci_alt::Or_aci: {
      std::vector<Form_list_aci> xs;
      xs.reserve(n->kid_count());
      // Records whether each child came back as its own node. If so, and the list is already in
      // order, the input node is returned and its sharing is kept.
      bool same = true;
      for (std::size_t i = 0; i < n->kid_count(); ++i) {
        xs.push_back(get(n->kid(i)));
        same = same && xs.back().ptr() == n->kid(i);
      }
      auto less = [](const Form_list_aci& a, const Form_list_aci& b) {
        return less_form_list_aci(a, b);
      };
      if (same && std::is_sorted(xs.begin(), xs.end(), less)) return Form_list_aci::from_node(n);
      // Sorting comes after the members are themselves sorted, because the comparison looks at
      // them: an Or of q, p and an Or of p, q must become equal before they are ordered among
      // others.
      std::stable_sort(xs.begin(), xs.end(), less);
      return alt == Aci_alt::And_aci ? And_aci(xs) : Or_aci(xs);
    }
    case Aci_alt::Forall_aci:
    case Aci_alt::Exists_aci: {
      Form_list_aci b = get(n->kid(0));
      if (b.ptr() == n->kid(0)) return Form_list_aci::from_node(n);
      return alt == Aci_alt::Forall_aci ? Forall_aci(b) : Exists_aci(b);
    }
    }
    fatal("undefined");
  };
  return post_order<Form_list_aci, Key, Ptr_hash>(f.ptr(), kids, build);
}

Form_list_aci formula_normal_form(const Formula& phi) {
  // The order of the calls is fixed: formula_to_form yields an Impl for each FForall, which
  // form_to_aci rejects, so nnf_form has to remove them first.
  return aci_sort(form_to_aci(nnf_form(formula_to_form(phi))));
}

} // namespace quorlin::zep
