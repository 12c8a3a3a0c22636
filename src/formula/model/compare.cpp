// Structural equality and the total order of model values.
//
// One explicit-stack walk serves every recursive type: a frame pairs two
// nodes with the same constructor and a cursor over their fields. Pairs of
// nodes found equal are remembered when either node is shared, so a value
// built from shared sub-values (an `fIff` chain reads as a tree of size 2^k)
// is compared in time linear in its distinct nodes.
#include "src/formula/model/fields.hpp"
#include "src/formula/model/model.hpp"

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorlin::model {

namespace {

using Ord = std::strong_ordering;
using detail::FieldRef;
using detail::Node;
using detail::NodePtr;

// The standard library has no hash for pairs. Shifting the first hash into the second makes the
// order of the two nodes count, and the unsigned arithmetic may wrap.
struct PairHash {
  std::size_t operator()(const std::pair<const Node*, const Node*>& p) const {
    std::size_t h = std::hash<const Node*>{}(p.first);
    return h ^ (std::hash<const Node*>{}(p.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

// With [1,2] against [1,2,3] the first two elements tie, then xs ends first and the answer is
// less; [2] against [1,9] is greater at once. Two empty lists are equal.
template <class T, class Cmp>
Ord lexicographic(const List<T>& xs, const List<T>& ys, Cmp cmp) {
  // Element by element; a proper prefix comes first.
  std::size_t i = 0;
  for (;; ++i) {
    // Both length tests come before the element access, so xs[i] and ys[i] stay in range.
    if (i == xs.size()) return i == ys.size() ? Ord::equal : Ord::less;
    if (i == ys.size()) return Ord::greater;
    if (Ord c = cmp(xs[i], ys[i]); c != 0) return c;
  }
}

// The direction outranks the number: Fwd 5 comes before Bwd 0.
Ord compareTrs(const Trs& a, const Trs& b) {
  if (Ord c = a.ctor <=> b.ctor; c != 0) return c;
  return a.n <=> b.n;
}

// Serves one comparison: a difference returns with frames still on the stack, so an object must
// not be run again. The raw pointers in the frames and the memo rely on the caller's handles
// keeping both values alive.
class NodeComparison {
public:
  Ord run(const NodePtr& a, const NodePtr& b) {
    // The roots may be settled without a frame; the loop then has nothing to do and the result is
    // equal.
    if (Ord c = enter(a, b); c != 0) return c;
    while (!stack_.empty()) {
      Frame& fr = stack_.back();
      // A frame comes back to the top only after its children's frames were popped as equal, so
      // running out of fields proves this pair equal. It must not be recorded any earlier.
      if (fr.field == detail::fieldCount(*fr.a)) {
        if (fr.memo) known_.insert({fr.a, fr.b});
        stack_.pop_back();
        continue;
      }
      // `enter` pushes only nodes with the same constructor, so both fields have the same kind and
      // switching on x.kind covers y too.
      FieldRef x = detail::fieldAt(*fr.a, fr.field);
      FieldRef y = detail::fieldAt(*fr.b, fr.field);
      Ord c = Ord::equal;
      switch (x.kind) {
      case FieldRef::Kind::Integer:
      case FieldRef::Kind::PosStep:
      case FieldRef::Kind::ExtStep:
      case FieldRef::Kind::Equiv:
        ++fr.field;
        // Enumerations compare by ordinal, that is in declaration order: PRoot, PNonRoot, PAny.
        c = x.value <=> y.value;
        break;
      case FieldRef::Kind::TrsList:
        ++fr.field;
        c = lexicographic(x.trs(), y.trs(), compareTrs);
        break;
      case FieldRef::Kind::IntList:
        ++fr.field;
        c = lexicographic(x.ints(), y.ints(), [](Int p, Int q) { return p <=> q; });
        break;
      case FieldRef::Kind::Child:
        ++fr.field; // before `enter`, which may grow the stack
        // Equal here means only that no difference is known yet; a pushed child is walked before
        // this frame goes on.
        c = enter(x.child(), y.child());
        break;
      // Visits one element per turn of the loop, and `field` stays put until the list ends. With 2
      // against 3 elements, pairs 0 and 1 are walked first, then i == 2 ends xs and gives less.
      case FieldRef::Kind::FormulaList: {
        const List<Formula>& xs = x.formulas();
        const List<Formula>& ys = y.formulas();
        std::size_t i = fr.elem;
        if (i == xs.size() || i == ys.size()) {
          c = xs.size() == ys.size() ? Ord::equal : (i == xs.size() ? Ord::less : Ord::greater);
          ++fr.field;
          // The cursor is shared by all list fields of the frame, so it goes back to 0 for the
          // next one.
          fr.elem = 0;
        } else {
          // Advanced before `enter`, because a push may move the frames and leave `fr` dangling;
          // xs and ys live in the nodes and stay valid.
          ++fr.elem;
          c = enter(xs[i].node(), ys[i].node());
        }
        break;
      }
      }
      // Fields are walked depth first from left to right, so the first difference found decides
      // the whole comparison.
      if (c != 0) return c;
    }
    return Ord::equal;
  }

private:
  struct Frame {
    const Node* a;
    const Node* b;
    std::size_t elem; // cursor within a list field
    std::uint8_t field;
    bool memo;
  };

  // Starts comparing two nodes of one type: decides at once when it can,
  // otherwise schedules their fields.
  Ord enter(const NodePtr& a, const NodePtr& b) {
    if (a == b) return Ord::equal;
    // Different constructors are ordered by their declaration position, whatever their fields
    // hold.
    if (a->index != b->index) return a->index <=> b->index;
    // Constructors without fields, such as FTrue, are equal even when they are separate nodes.
    if (detail::fieldCount(*a) == 0) return Ord::equal;
    // The emptiness test saves hashing while nothing has been recorded.
    if (!known_.empty() && known_.count({a.get(), b.get()}) != 0) return Ord::equal;
    // When neither node has a second owner, the pair can't be reached by another path, so
    // remembering it would only cost memory.
    stack_.push_back(Frame{a.get(), b.get(), 0, 0, a.use_count() > 1 || b.use_count() > 1});
    return Ord::equal;
  }

  std::vector<Frame> stack_;
  std::unordered_set<std::pair<const Node*, const Node*>, PairHash> known_;
};

// Testing identity first avoids setting up a walker for a shared value.
Ord compareNodes(const NodePtr& a, const NodePtr& b) {
  if (a == b) return Ord::equal;
  return NodeComparison().run(a, b);
}

Ord compareInfo(const Info& a, const Info& b) {
  if (Ord c = a.s1 <=> b.s1; c != 0) return c;
  if (Ord c = a.s2 <=> b.s2; c != 0) return c;
  return a.s3 <=> b.s3;
}

// The cheap index goes first. Each compareNodes call starts with an empty memo, so nothing learned
// from the inferences carries over to the formulas.
Ord compareStep(const Step& a, const Step& b) {
  if (Ord c = a.index <=> b.index; c != 0) return c;
  if (Ord c = compareNodes(a.inference.node(), b.inference.node()); c != 0) return c;
  if (Ord c = compareNodes(a.formula.node(), b.formula.node()); c != 0) return c;
  return lexicographic(a.infos, b.infos, compareInfo);
}

// Certificates sharing one identity skip the walk over their steps. Otherwise the steps outrank
// the claim, and the concluding index only breaks the remaining ties.
Ord compareCertificate(const Certificate& a, const Certificate& b) {
  if (a.identity() == b.identity()) return Ord::equal;
  if (Ord c = lexicographic(a.steps(), b.steps(), compareStep); c != 0) return c;
  if (Ord c = a.claim() <=> b.claim(); c != 0) return c;
  return a.concludingIndex() <=> b.concludingIndex();
}

template <class T>
Ord compareHandle(const T& a, const T& b) {
  return compareNodes(a.node(), b.node());
}

template <class T>
Ord compareEnum(T a, T b) {
  return a <=> b;
}

} // namespace

// On a tie max returns b and min returns a; the two are structurally equal but may be different
// nodes. The list overloads wrap CMP in a lambda because it may name a function template, which
// can't be passed without its type.
#define QUORLIN_MODEL_ORDER_OPS(T, CMP)                                                            \
  std::strong_ordering compare(const T& a, const T& b) { return CMP(a, b); }                       \
  bool operator==(const T& a, const T& b) { return CMP(a, b) == 0; }                               \
  std::strong_ordering operator<=>(const T& a, const T& b) { return CMP(a, b); }                   \
  T max(const T& a, const T& b) { return CMP(a, b) > 0 ? a : b; }                                  \
  T min(const T& a, const T& b) { return CMP(a, b) > 0 ? b : a; }                                  \
  std::strong_ordering compare(const List<T>& a, const List<T>& b) {                               \
    return lexicographic(a, b, [](const T& x, const T& y) { return CMP(x, y); });                  \
  }                                                                                                \
  List<T> max(const List<T>& a, const List<T>& b) { return compare(a, b) > 0 ? a : b; }            \
  List<T> min(const List<T>& a, const List<T>& b) { return compare(a, b) > 0 ? b : a; }

QUORLIN_MODEL_ORDER_OPS(Trs, compareTrs)
QUORLIN_MODEL_ORDER_OPS(Info, compareInfo)
QUORLIN_MODEL_ORDER_OPS(GTT_rel, compareHandle)
QUORLIN_MODEL_ORDER_OPS(RR2_rel, compareHandle)
QUORLIN_MODEL_ORDER_OPS(RR1_rel, compareHandle)
QUORLIN_MODEL_ORDER_OPS(Formula, compareHandle)
QUORLIN_MODEL_ORDER_OPS(Inference, compareHandle)
QUORLIN_MODEL_ORDER_OPS(Step, compareStep)
QUORLIN_MODEL_ORDER_OPS(Certificate, compareCertificate)
#undef QUORLIN_MODEL_ORDER_OPS

#define QUORLIN_MODEL_ENUM_ORDER_OPS(T)                                                            \
  std::strong_ordering compare(T a, T b) { return a <=> b; }                                       \
  T max(T a, T b) { return a > b ? a : b; }                                                        \
  T min(T a, T b) { return a > b ? b : a; }                                                        \
  std::strong_ordering compare(const List<T>& a, const List<T>& b) {                               \
    return lexicographic(a, b, compareEnum<T>);                                                    \
  }                                                                                                \
  List<T> max(const List<T>& a, const List<T>& b) { return compare(a, b) > 0 ? a : b; }            \
  List<T> min(const List<T>& a, const List<T>& b) { return compare(a, b) > 0 ? b : a; }

QUORLIN_MODEL_ENUM_ORDER_OPS(Pos_step)
QUORLIN_MODEL_ENUM_ORDER_OPS(Ext_step)
QUORLIN_MODEL_ENUM_ORDER_OPS(Equivalence)
QUORLIN_MODEL_ENUM_ORDER_OPS(Claim)
#undef QUORLIN_MODEL_ENUM_ORDER_OPS

} // namespace quorlin::model
