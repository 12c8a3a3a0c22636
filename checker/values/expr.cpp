// The expression engine (expr_node.hpp) and the constructors of relations.hpp and formulas.hpp.
#include "checker/values/expr_node.hpp"
#include "checker/values/formulas.hpp"
#include "checker/values/relations.hpp"
#include "checker/values/relations_named.hpp" // comparator_predicate, defined beside pred_ptr

#include "base/node_pool.hpp"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>

namespace quorlin::zep {
namespace detail {

namespace {

// Destruction allocates nothing, so that it is safe while a failed allocation unwinds: the
// nodes being freed form the work list themselves. A node we own alone that has children
// becomes "pending": its first child slot (inline slot 0, else list element 0) holds the link
// to the pending node below it, and its other children are taken from the back. Only nodes
// whose child slots are all empty are ever freed, so no destructor runs inside another.

// The child slot that holds a pending node's link; null for a node without children.
ExprPtr* link_slot(ExprNode& n) noexcept {
  // Must pick the same slot that take_child leaves alone; if the two disagreed, a link to a
  // pending node would be taken for a child.
  if (n.ninl > 0) return &n.inl[0];
  if (n.extra && !n.extra->list.empty()) return &n.extra->list.front();
  return nullptr;
}

// Takes a child other than the link slot's (list elements from the back, then inline ones);
// null when none is left. List elements are removed, so each is visited once.
ExprPtr take_child(ExprNode& n) noexcept {
  if (n.extra) {
    std::vector<ExprPtr>& list = n.extra->list;
    // With inline children the link is in inline slot 0 and the list can be emptied; without them
    // list element 0 is the link slot and has to stay.
    const std::size_t keep = n.ninl > 0 ? 0 : 1;
    while (list.size() > keep) {
      ExprPtr p = std::move(list.back());
      list.pop_back();
      if (p) return p;
    }
  }
  // Stops at one so that slot 0 stays counted and link_slot goes on finding it. Lowering ninl also
  // hides the emptied slots from later calls.
  while (n.ninl > 1) {
    ExprPtr p = std::move(n.inl[--n.ninl]);
    if (p) return p;
  }
  return nullptr;
}

// Drops `c`: a shared or childless node at once, a node we own alone onto the pending list
// (its link slot's child is taken out and dropped the same way).
void push_pending(ExprPtr c, ExprPtr& pending) noexcept {
  while (c) {
    // Another owner keeps the node alive, so returning just gives up this reference and leaves the
    // children untouched.
    if (c.use_count() != 1) return;
    // The cast is legal because nodes are created as non-const objects; only the handles view them
    // as const.
    ExprPtr* slot = link_slot(const_cast<ExprNode&>(*c));
    // No children means nothing to defer: the node is freed on return and its own destructor has
    // no child to visit.
    if (slot == nullptr) return;
    // The child must leave the slot before the link overwrites it. With a solely owned chain A, B,
    // C and an empty list, A is pushed with a null link, B is pushed with a link to A, and the
    // leaf C is freed at once. The list then reads B, A.
    ExprPtr first = std::move(*slot);
    *slot = std::move(pending);
    pending = std::move(c);
    c = std::move(first);
  }
}

} // namespace

// Frees a whole tree with a loop instead of nested destructor calls, so stack use doesn't grow
// with the depth of the expression. First this node's children go to push_pending, then the
// pending list is worked off from its top.
ExprNode::~ExprNode() {
  // Quick exit for leaves. An extra record holding only references, numbers or arguments is
  // released by its own member destructor.
  if (ninl == 0 && !is_list) return;
  ExprPtr pending;
  for (;;) {
    ExprPtr c = take_child(*this);
    if (!c) {
      // This node isn't on the pending list, so its link slot still holds a real child, taken
      // last. Moving it out leaves null, which ends the loop on the next pass.
      ExprPtr* slot = link_slot(*this);
      if (slot == nullptr || !*slot) break;
      c = std::move(*slot);
    }
    push_pending(std::move(c), pending);
  }
  while (pending) {
    // The reference stays valid while more nodes are pushed, because the new top owns this one
    // through its link.
    ExprNode& p = const_cast<ExprNode&>(*pending);
    // Children pushed here land above p, so p is met again only after they have been worked off;
    // its remaining children are then taken in turn.
    if (ExprPtr c = take_child(p)) {
      push_pending(std::move(c), pending);
    } else {
      // Frees the node (its slots are empty) and moves to the one below.
      ExprPtr below = std::move(*link_slot(p));
      // The link was moved to a local first because it lives inside the node that this assignment
      // frees. link_slot cannot be null here: push_pending lists only nodes that have such a slot,
      // and take_child leaves it in place.
      pending = std::move(below);
    }
  }
}

// One default record, built on first use and shared by reference. It is const, so no caller can
// change what the others see.
const ExprExtra& ExprNode::no_extra() noexcept {
  static const ExprExtra none;
  return none;
}

void ExprExtraDelete::operator()(ExprExtra* p) const noexcept {
  // The record was built by placement new in pool memory, so it has to be destroyed by hand and
  // its memory returned to the same allocator; a plain delete would not match.
  p->~ExprExtra();
  NodeAllocator<ExprExtra>{}.deallocate(p, 1);
}

ExprExtra& extra_of(ExprNode& n) {
  // Allocated on first request, so nodes that need no such fields carry only a null pointer. Later
  // calls return the same record, which lets FRR2 call this twice to set two numbers.
  if (!n.extra) n.extra.reset(new (NodeAllocator<ExprExtra>{}.allocate(1)) ExprExtra());
  return *n.extra;
}

namespace {

// Nodes come from the node pool: a long certificate holds about a million of them, and taking
// each from the C library's allocator cost more than building it.
std::shared_ptr<ExprNode> pooled_node() {
  // allocate_shared places the node and its reference counts in a single pool allocation.
  return std::allocate_shared<ExprNode>(NodeAllocator<ExprNode>{});
}

} // namespace

std::shared_ptr<ExprNode> new_node(Family fam, std::uint8_t alt,
                                   std::initializer_list<ExprPtr> kids) {
  // Children are stored inline as shared pointers, so a node adds an owner to each child and
  // copies no subtree. The constructors below pass at most two.
  auto n = pooled_node();
  n->fam = fam;
  n->alt = alt;
  for (const ExprPtr& k : kids)
    n->inl[n->ninl++] = k;
  return n;
}

std::shared_ptr<ExprNode> new_list_node(Family fam, std::uint8_t alt, std::vector<ExprPtr> kids) {
  auto n = pooled_node();
  n->fam = fam;
  n->alt = alt;
  // Set even for an empty list. ninl stays 0 for list nodes, so without this flag the destructor
  // would take its quick exit and leave the children to nested destructor calls.
  n->is_list = true;
  extra_of(*n).list = std::move(kids);
  return n;
}

namespace {

// The fields before the children: polarity, references, pre number.
Ordera compare_pre(const ExprNode& x, const ExprNode& y) {
  // Negative polarity sorts first, ahead of any difference in references, numbers or children.
  if (x.polarity != y.polarity) return x.polarity ? Ordera::Gt : Ordera::Lt;
  if (!x.extra && !y.extra) return Ordera::Eqa;
  const ExprExtra& a = x.fields();
  const ExprExtra& b = y.fields();
  Ordera r = quorlin::comparator_list_range(a.refs.begin(), a.refs.end(), b.refs.begin(),
                                            b.refs.end(), compare_ftrs);
  if (r != Ordera::Eqa) return r;
  // Because this number is compared before the children, R1Proj(0, r) sorts before R1Proj(1, s)
  // whatever r and s are.
  return compare_nat(a.pre_n, b.pre_n);
}

// The fields after the children: position, extension, post numbers, Terma arguments.
Ordera compare_post(const ExprNode& x, const ExprNode& y) {
  // Reached only once all children have compared equal, so two R2GTT_Rel nodes are ordered by
  // their Gtt_rel first and by position and extension only after that.
  if (x.pos != y.pos) return x.pos < y.pos ? Ordera::Lt : Ordera::Gt;
  if (x.ext != y.ext) return x.ext < y.ext ? Ordera::Lt : Ordera::Gt;
  if (!x.extra && !y.extra) return Ordera::Eqa;
  const ExprExtra& a = x.fields();
  const ExprExtra& b = y.fields();
  // For equal relations, FRR2(r, 0, 5) sorts before FRR2(r, 1, 2): the first variable decides and
  // the second is not looked at.
  Ordera r = compare_nat(a.post_n1, b.post_n1);
  if (r != Ordera::Eqa) return r;
  r = compare_nat(a.post_n2, b.post_n2);
  if (r != Ordera::Eqa) return r;
  return quorlin::comparator_list_range(
      a.targs.begin(), a.targs.end(), b.targs.begin(), b.targs.end(),
      [](const Terma<>& s, const Terma<>& t) { return comparator_pred_term(s, t); });
}

// Pairs of shared nodes already found equal in this walk: with sharing (a DAG), a pair met again
// is equal at once, so the walk is linear in the number of distinct node pairs, not in the size
// of the unfolded trees.
struct PairHash {
  std::size_t operator()(const std::pair<const ExprNode*, const ExprNode*>& p) const noexcept {
    auto a = reinterpret_cast<std::uintptr_t>(p.first);
    auto b = reinterpret_cast<std::uintptr_t>(p.second);
    // The two addresses are mixed differently, so that (p, q) and (q, p) usually hash apart. A
    // collision costs only time, since the set still compares the pairs themselves.
    return static_cast<std::size_t>(a * 0x9e3779b97f4a7c15ULL ^ (b + (a >> 7)));
  }
};
using EqualPairs = std::unordered_set<std::pair<const ExprNode*, const ExprNode*>, PairHash>;

// One engine for both: in equality mode a length difference of the children ends the walk at
// once, and only Eqa versus not-Eqa matters.
Ordera run(const ExprNode* a, const ExprNode* b, bool eq_mode) {
  struct Frame {
    const ExprNode* x;
    const ExprNode* y;
    std::size_t i;
    bool remember; // a shared pair: remember it when it turns out equal
  };
  // Holds the pairs whose children are being walked, outermost first. Using it instead of
  // recursion keeps deep expressions off the call stack.
  std::vector<Frame> stack;
  std::unique_ptr<EqualPairs> equal_pairs; // made at the first shared pair
  const ExprNode* x = a;
  const ExprNode* y = b;
  bool shared = false;
  for (;;) {
    // One node against itself is equal without a walk. The set is consulted only for shared pairs,
    // as only those are ever inserted. A pair skipped here falls through to the loop below, which
    // moves on to the next sibling.
    if (x != y && !(shared && equal_pairs && equal_pairs->count({x, y}))) {
      // Family and then constructor decide before any content, by the numeric values of their
      // enumerators.
      if (x->fam != y->fam) return x->fam < y->fam ? Ordera::Lt : Ordera::Gt;
      if (x->alt != y->alt) return x->alt < y->alt ? Ordera::Lt : Ordera::Gt;
      Ordera r = compare_pre(*x, *y);
      if (r != Ordera::Eqa) return r;
      // Lt means merely "different" here. Order mode must not stop on length, because lists
      // compare lexicographically: [a, b] sorts before [c] when a sorts before c, although it is
      // longer.
      if (eq_mode && x->kid_count() != y->kid_count()) return Ordera::Lt;
      // Two leaves are finished on the spot without a frame. They aren't remembered either, as
      // comparing them again takes no walk.
      if (x->kid_count() == 0 && y->kid_count() == 0) {
        r = compare_post(*x, *y);
        if (r != Ordera::Eqa) return r;
      } else {
        // The flag is saved in the frame because `shared` is overwritten when the walk descends to
        // the children.
        stack.push_back(Frame{x, y, 0, shared});
      }
    }
    for (;;) {
      // Nothing is left to visit and no difference was found on the way, so the roots are equal.
      if (stack.empty()) return Ordera::Eqa;
      Frame& f = stack.back();
      std::size_t nx = f.x->kid_count(), ny = f.y->kid_count();
      if (f.i == nx) {
        // x has run out of children while y has more: a proper prefix sorts first.
        if (f.i != ny) return Ordera::Lt;
        Ordera r = compare_post(*f.x, *f.y);
        if (r != Ordera::Eqa) return r;
        // Recorded only after the children and the trailing fields have all compared equal, so the
        // set holds proven pairs only. This must precede the pop, which invalidates f.
        if (f.remember) {
          if (!equal_pairs) equal_pairs = std::make_unique<EqualPairs>();
          equal_pairs->insert({f.x, f.y});
        }
        stack.pop_back();
        continue;
      }
      if (f.i == ny) return Ordera::Gt;
      const ExprPtr& kx = f.x->kid(f.i);
      const ExprPtr& ky = f.y->kid(f.i);
      // Advanced before the descent, so that on return to this frame the next child is taken.
      ++f.i;
      x = kx.get();
      y = ky.get();
      // If both children have a single owner, the pair can recur only together with its parent
      // pair, so remembering it would gain nothing. One shared side is enough to make it worth
      // recording.
      shared = kx.use_count() > 1 || ky.use_count() > 1;
      break;
    }
  }
}

} // namespace

Ordera expr_compare(const ExprNode* a, const ExprNode* b) { return run(a, b, false); }
// Only the test against Eqa is meaningful: in equality mode the other results do not form an
// order.
bool expr_equal(const ExprNode* a, const ExprNode* b) { return run(a, b, true) == Ordera::Eqa; }

} // namespace detail

using detail::ExprPtr;
using detail::Family;
using detail::new_node;

namespace {

template <class E>
std::uint8_t alt_byte(E e) {
  // This value also fixes how nodes of one family sort, so changing the enumerators' values
  // changes the order of expressions.
  return static_cast<std::uint8_t>(e);
}

template <class H>
std::vector<ExprPtr> ptrs(const std::vector<H>& hs) {
  // Only the pointers are gathered, in the given order; the nodes stay shared with the handles.
  std::vector<ExprPtr> out;
  out.reserve(hs.size());
  for (const H& h : hs)
    out.push_back(h.ptr());
  return out;
}

// Drops the Inl or Inr tag. Nothing is lost, since the node's family tells the two apart and
// pred_of restores the tag from it.
ExprPtr pred_ptr(const Predicate& p) { return p.is_inl() ? p.left().ptr() : p.right().ptr(); }

Predicate pred_of(const ExprPtr& n) {
  // Expects a node obtained from pred_ptr, so a family other than Rr1 is taken to be Rr2.
  if (n->fam == Family::Rr1) return Predicate::Inl(Rr1_rel::from_node(n));
  return Predicate::Inr(Rr2_rel::from_node(n));
}

} // namespace

// ---- Gtt_rel ----------------------------------------------------------------------------------

Gtt_rel ARoot(std::vector<Ftrs> refs) {
  auto n = new_node(Family::Gtt, alt_byte(Gtt_alt::ARoot));
  // The references are kept in the order given and compared in that order, so the same references
  // listed differently make a different expression.
  extra_of(*n).refs = std::move(refs);
  return Gtt_rel::from_node(std::move(n));
}
Gtt_rel::Gtt_rel() {
  // Default values all share this one node, so default construction allocates no node after the
  // first time and leaves no handle empty.
  static const Gtt_rel empty_root = ARoot({});
  n_ = empty_root.n_;
}
Gtt_rel GInv(const Gtt_rel& g) {
  return Gtt_rel::from_node(new_node(Family::Gtt, alt_byte(Gtt_alt::GInv), {g.ptr()}));
}
// Passing one handle twice makes a DAG: AUnion(g, g) holds the same node in both slots. Compared
// with AUnion(h, h), where h is an equal separate node with children, the pair (g, h) is walked
// for the first slot and found in the set for the second.
Gtt_rel AUnion(const Gtt_rel& a, const Gtt_rel& b) {
  return Gtt_rel::from_node(new_node(Family::Gtt, alt_byte(Gtt_alt::AUnion), {a.ptr(), b.ptr()}));
}
Gtt_rel ATrancl(const Gtt_rel& g) {
  return Gtt_rel::from_node(new_node(Family::Gtt, alt_byte(Gtt_alt::ATrancl), {g.ptr()}));
}
Gtt_rel GTrancl(const Gtt_rel& g) {
  return Gtt_rel::from_node(new_node(Family::Gtt, alt_byte(Gtt_alt::GTrancl), {g.ptr()}));
}
Gtt_rel AComp(const Gtt_rel& a, const Gtt_rel& b) {
  return Gtt_rel::from_node(new_node(Family::Gtt, alt_byte(Gtt_alt::AComp), {a.ptr(), b.ptr()}));
}
// Differs from AComp over the same operands only in the constructor byte, which is enough to make
// the two unequal.
Gtt_rel GComp(const Gtt_rel& a, const Gtt_rel& b) {
  return Gtt_rel::from_node(new_node(Family::Gtt, alt_byte(Gtt_alt::GComp), {a.ptr(), b.ptr()}));
}

// ---- Rr1_rel ----------------------------------------------------------------------------------

Rr1_rel R1Terms() {
  // A single node for the whole program, so comparing two uses of it ends at the pointer test.
  static const Rr1_rel terms =
      Rr1_rel::from_node(new_node(Family::Rr1, alt_byte(Rr1_alt::R1Terms)));
  return terms;
}
Rr1_rel::Rr1_rel() : Expr_handle(R1Terms().ptr()) {}
Rr1_rel R1NF(std::vector<Ftrs> refs) {
  auto n = new_node(Family::Rr1, alt_byte(Rr1_alt::R1NF));
  extra_of(*n).refs = std::move(refs);
  return Rr1_rel::from_node(std::move(n));
}
Rr1_rel R1Inf(const Rr2_rel& r) {
  return Rr1_rel::from_node(new_node(Family::Rr1, alt_byte(Rr1_alt::R1Inf), {r.ptr()}));
}
Rr1_rel R1Proj(Nat component, const Rr2_rel& r) {
  auto n = new_node(Family::Rr1, alt_byte(Rr1_alt::R1Proj), {r.ptr()});
  // Stored as the number that compare_pre reads, which puts the component ahead of the relation in
  // the order.
  extra_of(*n).pre_n = std::move(component);
  return Rr1_rel::from_node(std::move(n));
}
// Operands are kept as given, with no sorting or merging: R1Union(a, b) and R1Union(b, a) are
// equal only if a and b are.
Rr1_rel R1Union(const Rr1_rel& a, const Rr1_rel& b) {
  return Rr1_rel::from_node(new_node(Family::Rr1, alt_byte(Rr1_alt::R1Union), {a.ptr(), b.ptr()}));
}
Rr1_rel R1Inter(const Rr1_rel& a, const Rr1_rel& b) {
  return Rr1_rel::from_node(new_node(Family::Rr1, alt_byte(Rr1_alt::R1Inter), {a.ptr(), b.ptr()}));
}
Rr1_rel R1Diff(const Rr1_rel& a, const Rr1_rel& b) {
  return Rr1_rel::from_node(new_node(Family::Rr1, alt_byte(Rr1_alt::R1Diff), {a.ptr(), b.ptr()}));
}

// ---- Rr2_rel ----------------------------------------------------------------------------------

Rr2_rel R2GTT_Rel(const Gtt_rel& g, Pos_step pos, Ext_step ext) {
  auto n = new_node(Family::Rr2, alt_byte(Rr2_alt::R2GTT_Rel), {g.ptr()});
  // Kept in the node itself rather than in the extra record, so these nodes need no second
  // allocation.
  n->pos = static_cast<std::uint8_t>(pos);
  n->ext = static_cast<std::uint8_t>(ext);
  return Rr2_rel::from_node(std::move(n));
}
Rr2_rel R2Diag(const Rr1_rel& s) {
  return Rr2_rel::from_node(new_node(Family::Rr2, alt_byte(Rr2_alt::R2Diag), {s.ptr()}));
}
Rr2_rel R2Prod(const Rr1_rel& a, const Rr1_rel& b) {
  return Rr2_rel::from_node(new_node(Family::Rr2, alt_byte(Rr2_alt::R2Prod), {a.ptr(), b.ptr()}));
}
Rr2_rel R2Inv(const Rr2_rel& r) {
  return Rr2_rel::from_node(new_node(Family::Rr2, alt_byte(Rr2_alt::R2Inv), {r.ptr()}));
}
Rr2_rel R2Union(const Rr2_rel& a, const Rr2_rel& b) {
  return Rr2_rel::from_node(new_node(Family::Rr2, alt_byte(Rr2_alt::R2Union), {a.ptr(), b.ptr()}));
}
Rr2_rel R2Inter(const Rr2_rel& a, const Rr2_rel& b) {
  return Rr2_rel::from_node(new_node(Family::Rr2, alt_byte(Rr2_alt::R2Inter), {a.ptr(), b.ptr()}));
}
Rr2_rel R2Diff(const Rr2_rel& a, const Rr2_rel& b) {
  return Rr2_rel::from_node(new_node(Family::Rr2, alt_byte(Rr2_alt::R2Diff), {a.ptr(), b.ptr()}));
}
Rr2_rel R2Comp(const Rr2_rel& a, const Rr2_rel& b) {
  return Rr2_rel::from_node(new_node(Family::Rr2, alt_byte(Rr2_alt::R2Comp), {a.ptr(), b.ptr()}));
}
Rr2_rel r2Eq() {
  // Built once, on top of the shared R1Terms node; it also serves as the default Rr2_rel.
  static const Rr2_rel eq = R2Diag(R1Terms());
  return eq;
}
Rr2_rel::Rr2_rel() : Expr_handle(r2Eq().ptr()) {}

Ordera comparator_predicate(const Predicate& x, const Predicate& y) {
  // A predicate of each kind differ at the root by family, so which kind sorts first follows from
  // the values of Family and not from the Sum tag.
  return detail::expr_compare(pred_ptr(x).get(), pred_ptr(y).get());
}

// ---- Formula ----------------------------------------------------------------------------------

Formula FRR1(const Rr1_rel& s, Nat var) {
  auto n = new_node(Family::Formula, alt_byte(Formula_alt::FRR1), {s.ptr()});
  // The variable is a trailing field: formulas over different relations are ordered by relation
  // before the variable counts.
  extra_of(*n).post_n1 = std::move(var);
  return Formula::from_node(std::move(n));
}
Formula FRR2(const Rr2_rel& r, Nat var1, Nat var2) {
  auto n = new_node(Family::Formula, alt_byte(Formula_alt::FRR2), {r.ptr()});
  extra_of(*n).post_n1 = std::move(var1);
  extra_of(*n).post_n2 = std::move(var2);
  return Formula::from_node(std::move(n));
}
Formula FAnd(const std::vector<Formula>& fs) {
  // The empty conjunction reuses the shared node, so repeated uses compare equal by pointer.
  // Non-empty lists keep their order and their duplicates.
  if (fs.empty()) return fTrue();
  return Formula::from_node(new_list_node(Family::Formula, alt_byte(Formula_alt::FAnd), ptrs(fs)));
}
Formula FOr(const std::vector<Formula>& fs) {
  if (fs.empty()) return fFalse();
  return Formula::from_node(new_list_node(Family::Formula, alt_byte(Formula_alt::FOr), ptrs(fs)));
}
Formula FNot(const Formula& f) {
  // Nothing is simplified: a double negation stays two nodes and is not equal to f.
  return Formula::from_node(new_node(Family::Formula, alt_byte(Formula_alt::FNot), {f.ptr()}));
}
Formula FExists(const Formula& f) {
  // The node stores the body alone and no variable, so two FExists formulas are equal exactly when
  // their bodies are.
  return Formula::from_node(new_node(Family::Formula, alt_byte(Formula_alt::FExists), {f.ptr()}));
}
Formula FForall(const Formula& f) {
  return Formula::from_node(new_node(Family::Formula, alt_byte(Formula_alt::FForall), {f.ptr()}));
}
Formula fTrue() {
  // Builds the list node directly. Going through FAnd({}) would call back into this function while
  // its static is still being initialised.
  static const Formula t =
      Formula::from_node(new_list_node(Family::Formula, alt_byte(Formula_alt::FAnd), {}));
  return t;
}
Formula fFalse() {
  static const Formula f =
      Formula::from_node(new_list_node(Family::Formula, alt_byte(Formula_alt::FOr), {}));
  return f;
}
Formula::Formula() : Expr_handle(fTrue().ptr()) {}

// ---- Form ---------------------------------------------------------------------------------------

Form FF() {
  static const Form f = Form::from_node(new_node(Family::Form, alt_byte(Form_alt::FF)));
  return f;
}
Form TT() {
  static const Form t = Form::from_node(new_node(Family::Form, alt_byte(Form_alt::TT)));
  return t;
}
// The default here is FF, whereas a default Formula is fTrue and a default Form_list_aci is
// TT_aci.
Form::Form() : Expr_handle(FF().ptr()) {}
// Valid only on a Pred node, whose child 0 is the relation; in the other constructors that slot
// holds a subformula or nothing.
Predicate Form::pred() const { return pred_of(node().kid(0)); }
Form Pred(const Predicate& p, std::vector<Terma<>> args) {
  auto n = new_node(Family::Form, alt_byte(Form_alt::Pred), {pred_ptr(p)});
  // The arguments are compared last, after the relation, as a lexicographic list of terms.
  extra_of(*n).targs = std::move(args);
  return Form::from_node(std::move(n));
}
Form And(const Form& a, const Form& b) {
  return Form::from_node(new_node(Family::Form, alt_byte(Form_alt::And), {a.ptr(), b.ptr()}));
}
Form Or(const Form& a, const Form& b) {
  return Form::from_node(new_node(Family::Form, alt_byte(Form_alt::Or), {a.ptr(), b.ptr()}));
}
Form Impl(const Form& a, const Form& b) {
  return Form::from_node(new_node(Family::Form, alt_byte(Form_alt::Impl), {a.ptr(), b.ptr()}));
}
Form Neg(const Form& a) {
  return Form::from_node(new_node(Family::Form, alt_byte(Form_alt::Neg), {a.ptr()}));
}
Form Forall(const Form& a) {
  return Form::from_node(new_node(Family::Form, alt_byte(Form_alt::Forall), {a.ptr()}));
}
Form Exists(const Form& a) {
  return Form::from_node(new_node(Family::Form, alt_byte(Form_alt::Exists), {a.ptr()}));
}

// ---- Form_list_aci ------------------------------------------------------------------------------

Form_list_aci TT_aci() {
  static const Form_list_aci t =
      Form_list_aci::from_node(new_node(Family::Aci, alt_byte(Aci_alt::TT_aci)));
  return t;
}
Form_list_aci FF_aci() {
  static const Form_list_aci f =
      Form_list_aci::from_node(new_node(Family::Aci, alt_byte(Aci_alt::FF_aci)));
  return f;
}
Form_list_aci::Form_list_aci() : Expr_handle(TT_aci().ptr()) {}
Predicate Form_list_aci::pred() const { return pred_of(node().kid(0)); }
Form_list_aci Pred_aci(bool polarity, const Predicate& p, std::vector<Terma<>> args) {
  auto n = new_node(Family::Aci, alt_byte(Aci_alt::Pred_aci), {pred_ptr(p)});
  // Compared before the relation, so among Pred_aci nodes those with false polarity sort ahead of
  // those with true, whatever their predicates.
  n->polarity = polarity;
  extra_of(*n).targs = std::move(args);
  return Form_list_aci::from_node(std::move(n));
}
Form_list_aci And_aci(const std::vector<Form_list_aci>& fs) {
  // Unlike FAnd, an empty list gives a node of its own that differs from TT_aci. The list is
  // stored as it stands, so a caller that needs a sorted or duplicate-free list must prepare it
  // first.
  return Form_list_aci::from_node(new_list_node(Family::Aci, alt_byte(Aci_alt::And_aci), ptrs(fs)));
}
Form_list_aci Or_aci(const std::vector<Form_list_aci>& fs) {
  return Form_list_aci::from_node(new_list_node(Family::Aci, alt_byte(Aci_alt::Or_aci), ptrs(fs)));
}
Form_list_aci Forall_aci(const Form_list_aci& f) {
  return Form_list_aci::from_node(new_node(Family::Aci, alt_byte(Aci_alt::Forall_aci), {f.ptr()}));
}
Form_list_aci Exists_aci(const Form_list_aci& f) {
  return Form_list_aci::from_node(new_node(Family::Aci, alt_byte(Aci_alt::Exists_aci), {f.ptr()}));
}

// ---- Inference ----------------------------------------------------------------------------------

bool operator==(const Inference& a, const Inference& b) {
  // The small fields are tested first, so the relations are compared only when the rest agrees.
  // Fields that a rule does not use count too, hence constructors must leave them at their
  // defaults.
  return a.alt == b.alt && a.equivalence == b.equivalence && a.n1 == b.n1 && a.n2 == b.n2 &&
         a.nums == b.nums && a.rr1 == b.rr1 && a.rr2 == b.rr2;
}

namespace {
Inference inference(Inference_alt alt) {
  // Starting from a default record gives unused fields the same values in each inference, which
  // operator== relies on.
  Inference i;
  i.alt = alt;
  return i;
}
} // namespace

Inference IRR1(const Rr1_rel& s, Nat var) {
  Inference i = inference(Inference_alt::IRR1);
  // Only rr1 and n1 are set; rr2 keeps its default, the shared r2Eq node.
  i.rr1 = s;
  i.n1 = std::move(var);
  return i;
}
Inference IRR2(const Rr2_rel& r, Nat var1, Nat var2) {
  Inference i = inference(Inference_alt::IRR2);
  i.rr2 = r;
  i.n1 = std::move(var1);
  i.n2 = std::move(var2);
  return i;
}
Inference IAnd(std::vector<Nat> premises) {
  Inference i = inference(Inference_alt::IAnd);
  // Premise numbers are kept in the order given, and operator== is sensitive to that order.
  i.nums = std::move(premises);
  return i;
}
Inference IOr(std::vector<Nat> premises) {
  Inference i = inference(Inference_alt::IOr);
  i.nums = std::move(premises);
  return i;
}
Inference INot(Nat premise) {
  Inference i = inference(Inference_alt::INot);
  i.n1 = std::move(premise);
  return i;
}
Inference IExists(Nat premise) {
  Inference i = inference(Inference_alt::IExists);
  i.n1 = std::move(premise);
  return i;
}
Inference IRename(Nat premise, std::vector<Nat> vars) {
  Inference i = inference(Inference_alt::IRename);
  // n1 is the premise and nums the variables, whereas in IAnd and IOr nums holds the premises
  // themselves.
  i.n1 = std::move(premise);
  i.nums = std::move(vars);
  return i;
}
Inference INNFPlus(Nat premise) {
  Inference i = inference(Inference_alt::INNFPlus);
  i.n1 = std::move(premise);
  return i;
}
Inference IRepl(Equivalence e, std::vector<Nat> nums, Nat premise) {
  Inference i = inference(Inference_alt::IRepl);
  // The only constructor here that sets the equivalence; the others leave its default.
  i.equivalence = e;
  i.nums = std::move(nums);
  i.n1 = std::move(premise);
  return i;
}

} // namespace quorlin::zep
