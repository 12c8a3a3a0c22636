/*
 * Turns reader relations, formulas, inferences and whole certificates into checker values with one
 * loop over an explicit stack. A call on a relation or formula starts walk, which expands a node
 * by pushing its operands, builds it once their values lie on the value stack, and pushes the
 * interned result for the parent. Every stacked item carries the renumbering in force at that
 * point, and node address plus renumbering form the memo key. The memo, renumberings, step
 * relations and interner outlive a walk and serve later calls. The stacks and the operand buffer
 * belong to the walk under way, so a builder must not start another.
 */
#include "driver/translate.hpp"

#include "base/fatal.hpp"
#include "checker/certificate/builtins.hpp"
#include "checker/values/expr_intern.hpp"
#include "driver/names.hpp"

#include <deque>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::driver {

namespace M = quorlin::model;

namespace {

// Tells which handle type an item's untyped pointer must be cast back to, and so which alternative
// of Value the item yields.
enum class Kind : std::uint8_t { Gtt, Rr2, Rr1, Formula };

// Where the references of a formula under restrictions end up: reference i becomes table[i],
// or `fallback` past the table's end. The identity is the null pointer.
struct Renumbering {
  std::vector<Nat> table;
  // Already renumbered through the enclosing restrictions, so a lookup here needs no second step
  // outwards.
  Nat fallback;
};

// A number too large for 64 bits gives no index and takes the fallback, just like one past the
// table's end. With table [3, 1] and fallback 0, reference 1 becomes 1, reference 0 becomes 3 and
// reference 2 becomes 0.
Nat renumber(const Renumbering* r, Nat n) {
  if (r == nullptr) return n;
  std::optional<std::uint64_t> i = n.to_u64();
  if (i && *i < r->table.size()) return r->table[*i];
  return r->fallback;
}

// The same node under two restrictions translates to two different values, so the address alone
// would not do as a key. Renumberings are compared by address, which works because restriction
// hands out one object per restriction node and enclosing renumbering.
struct Key {
  const void* node;
  const Renumbering* ctx;
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyHash {
  // The mixing is not symmetric in the two pointers. A null ctx is an ordinary key part and stands
  // for a node under no restriction.
  std::size_t operator()(const Key& k) const noexcept {
    std::size_t a = std::hash<const void*>()(k.node);
    std::size_t b = std::hash<const void*>()(k.ctx);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// A memo entry keeps its reader node alive, so that no later node can take its address.
struct Entry {
  M::detail::NodePtr keep;
  std::variant<zep::Gtt_rel, zep::Rr2_rel, zep::Rr1_rel, zep::Formula> value;
};
using Memo = std::unordered_map<Key, Entry, KeyHash>;

// Recognises the rewrite-step alternatives by their template and exposes their number, which
// stepRelation uses to choose the checker's builder.
template <class T>
struct IsStepRel : std::false_type {};
template <int P>
struct IsStepRel<M::rr2::StepRel<P>> : std::true_type {
  static constexpr int position = P;
};

} // namespace

// A translated value of any of the four recursive kinds.
using Value = std::variant<zep::Gtt_rel, zep::Rr2_rel, zep::Rr1_rel, zep::Formula>;

// The walk: an explicit stack of reader handles in post-order; translated operands wait on a
// value stack until their parent is built. Only nodes held in more than one place can be met
// twice, so only they are memoised.
struct Translator::Impl {
  // Translated shared nodes; the entries keep their nodes alive, so no address is reused.
  Memo memo;
  // Renumberings live as long as the translator (the memo keys point at them).
  std::deque<Renumbering> renumberings;
  // (restriction node, enclosing renumbering) -> the renumbering of its body.
  std::unordered_map<Key, const Renumbering*, KeyHash> restrictions;

  // One pending node. It is visited twice: first to push its operands, then, with expanded set, to
  // be built from their values. The handle points into the parent node or at the caller's
  // argument, so the root passed to walk must stay alive until walk returns.
  struct Item {
    Kind kind;
    const void* handle; // a GTT_rel, RR2_rel, RR1_rel or Formula, by kind
    const Renumbering* ctx;
    const Renumbering* bodyCtx = nullptr; // restrictions only
    bool expanded = false;
    std::size_t operands = 0; // pushed by expand
  };
  std::vector<Item> stack;
  // Finished values whose parents are not built yet. A parent's operands are the topmost ones,
  // leftmost operand lowest.
  std::vector<Value> values;
  // Every node built, held once: equal values of different reader nodes (the same formula
  // stated in step after step) share one checker node.
  zep::detail::Expr_interner interner;

  // Returns a reference on purpose: a copied pointer would raise the use count, and shared would
  // then be true for every node. The casts are unchecked, so kind and handle have to agree.
  static const M::detail::NodePtr& nodeOf(const Item& item) {
    switch (item.kind) {
    case Kind::Gtt:
      return static_cast<const M::GTT_rel*>(item.handle)->node();
    case Kind::Rr2:
      return static_cast<const M::RR2_rel*>(item.handle)->node();
    case Kind::Rr1:
      return static_cast<const M::RR1_rel*>(item.handle)->node();
    case Kind::Formula:
      break;
    }
    return static_cast<const M::Formula*>(item.handle)->node();
  }

  // Held by more than one parent (or handle), so possibly met again.
  static bool shared(const M::detail::NodePtr& n) { return n.use_count() > 1; }

  const Value* memoised(const Item& item) const {
    auto it = memo.find(Key{nodeOf(item).get(), item.ctx});
    return it == memo.end() ? nullptr : &it->second.value;
  }

  // The key uses the renumbering around the node. For a restriction node that is the outer one,
  // not the one its body is walked under. Copying n into the entry is what keeps the node alive.
  void remember(const Item& item, const Value& v) {
    const M::detail::NodePtr& n = nodeOf(item);
    memo.emplace(Key{n.get(), item.ctx}, Entry{n, v});
  }

  // The one place where rule references are renumbered; the order and direction of the list are
  // kept. A negative reference becomes 0 before the lookup, so under table [3, 1] the reference -5
  // ends as 3.
  static std::vector<zep::Ftrs> refs(const M::List<M::Trs>& ts, const Renumbering* ctx) {
    std::vector<zep::Ftrs> out;
    out.reserve(ts.size());
    for (const M::Trs& t : ts) {
      Nat n = renumber(ctx, nat_of_int(t.n));
      out.push_back(t.ctor == M::Trs::Ctor::Fwd ? zep::Fwd(std::move(n)) : zep::Bwd(std::move(n)));
    }
    return out;
  }

  // Composes the list ns with the enclosing renumbering. If the outer table is [3, 1] with
  // fallback 0 and ns is [1, 0, 5], the new table is [1, 3, 0]: 1 maps to 1, 0 maps to 3, and 5
  // lies past the outer table. The new fallback is 3, the outer image of 0.
  const Renumbering* restriction(const void* node, const Renumbering* ctx,
                                 const M::List<M::Int>& ns) {
    auto [it, fresh] = restrictions.try_emplace(Key{node, ctx}, nullptr);
    if (!fresh) return it->second;
    Renumbering r;
    r.table.reserve(ns.size());
    for (M::Int n : ns)
      r.table.push_back(renumber(ctx, nat_of_int(n)));
    // Past the end of ns a reference counts as 0, which the outer restrictions then renumber in
    // turn.
    r.fallback = renumber(ctx, Nat());
    // Appending to a deque leaves its existing elements where they are, so pointers handed out
    // earlier stay valid. A vector would move them and break the items and memo keys that hold
    // them.
    renumberings.push_back(std::move(r));
    it->second = &renumberings.back();
    return it->second;
  }

  // ---- Operands ----------------------------------------------------------------------------

  // Collects the operands of a node in order; expand pushes them in reverse, so that they are
  // built, and land on the value stack, from left to right.
  struct Operands {
    std::vector<Item> items;
    const Renumbering* ctx;
    // Each add copies the current ctx into the new item, so ctx has to be set before the operand
    // is added.
    void add(const M::GTT_rel& g) { items.push_back(Item{Kind::Gtt, &g, ctx}); }
    void add(const M::RR2_rel& r) { items.push_back(Item{Kind::Rr2, &r, ctx}); }
    void add(const M::RR1_rel& s) { items.push_back(Item{Kind::Rr1, &s, ctx}); }
    void add(const M::Formula& f) { items.push_back(Item{Kind::Formula, &f, ctx}); }
  };
  // One buffer reused for every node to save allocations. That works because expand is done with
  // it before the next expand starts.
  Operands scratch;

  // Pushes the operands of stack[index] and records how many there are. The order chosen here is
  // the order in which the build functions index their arguments, so the two must change together.
  void expand(std::size_t index) {
    // A copy, because the pushes below may reallocate the stack. Later writes go through
    // stack[index] for the same reason.
    const Item item = stack[index];
    Operands& ops = scratch;
    ops.items.clear();
    ops.ctx = item.ctx;
    switch (item.kind) {
    case Kind::Gtt:
      std::visit(
          [&](const auto& a) {
            // The operands are found by field name. ARoot and GSteps have neither field, push
            // nothing and are built from their reference lists alone.
            if constexpr (requires { a.g; }) {
              ops.add(a.g); // GInv, ATrancl, GTrancl
            } else if constexpr (requires { a.g1; }) {
              ops.add(a.g1);
              ops.add(a.g2);
            }
          },
          static_cast<const M::GTT_rel*>(item.handle)->alt());
      break;
    case Kind::Rr2:
      std::visit(
          [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, M::rr2::R2GTT>) {
              ops.add(a.g);
            } else if constexpr (std::is_same_v<A, M::rr2::R2Diag>) {
              ops.add(a.s);
            } else if constexpr (std::is_same_v<A, M::rr2::R2Prod>) {
              ops.add(a.s1);
              ops.add(a.s2);
            } else if constexpr (std::is_same_v<A, M::rr2::R2Inv> ||
                                 std::is_same_v<A, M::rr2::R2Reflc>) {
              ops.add(a.r);
            } else if constexpr (requires { a.r1; }) {
              // Union, intersection, difference and composition. The step relations and R2Eq match
              // no branch and are leaves.
              ops.add(a.r1);
              ops.add(a.r2);
            }
          },
          static_cast<const M::RR2_rel*>(item.handle)->alt());
      break;
    case Kind::Rr1:
      std::visit(
          [&](const auto& a) {
            if constexpr (requires { a.r; }) {
              ops.add(a.r); // R1Inf, R1Proj, R1Fin
            } else if constexpr (requires { a.s1; }) {
              ops.add(a.s1);
              ops.add(a.s2);
            }
          },
          static_cast<const M::RR1_rel*>(item.handle)->alt());
      break;
    case Kind::Formula:
      std::visit(
          [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, M::formula::FRR1>) {
              ops.add(a.s);
            } else if constexpr (std::is_same_v<A, M::formula::FRR2>) {
              ops.add(a.r);
            } else if constexpr (std::is_same_v<A, M::formula::FAnd> ||
                                 std::is_same_v<A, M::formula::FOr>) {
              // The number of operands equals the length of the list, so an empty conjunction or
              // disjunction is a leaf and builds from an empty list.
              for (const M::Formula& f : a.fs)
                ops.add(f);
            } else if constexpr (std::is_same_v<A, M::formula::FExtendSig>) {
              // Stops on first meeting the node, before its body is walked.
              fatal(extensionBelowRootMessage);
            } else if constexpr (std::is_same_v<A, M::formula::FRestrict>) {
              // This test has to come before the general one on a.f, which a restriction also
              // satisfies; its body would then be walked under the outer renumbering and the
              // restriction would be lost.
              const Renumbering* body = restriction(nodeOf(item).get(), item.ctx, a.xs);
              stack[index].bodyCtx = body;
              ops.ctx = body;
              ops.add(a.f);
            } else if constexpr (requires { a.f; }) {
              ops.add(a.f); // FNot, FExists, FForall
            }
          },
          static_cast<const M::Formula*>(item.handle)->alt());
      break;
    }
    stack[index].operands = ops.items.size();
    // The last item pushed is handled first, so pushing backwards makes operand 0 finish first.
    // For R2Diff(A, B) the stack gets B, then A, and the values arrive as A, B.
    for (std::size_t i = ops.items.size(); i-- > 0;)
      stack.push_back(ops.items[i]);
  }

  // ---- Building from translated operands --------------------------------------------------

  // The operands of the node being built: the last n values, in order.
  struct Args {
    // Points into the value stack, so it is valid only until that stack changes. The accessors
    // throw if the value there is of another kind, which would mean that expand and the build
    // function disagree.
    const Value* first;
    const zep::Gtt_rel& gtt(std::size_t i) const { return std::get<zep::Gtt_rel>(first[i]); }
    const zep::Rr2_rel& rr2(std::size_t i) const { return std::get<zep::Rr2_rel>(first[i]); }
    const zep::Rr1_rel& rr1(std::size_t i) const { return std::get<zep::Rr1_rel>(first[i]); }
    const zep::Formula& form(std::size_t i) const { return std::get<zep::Formula>(first[i]); }
  };

  // Only ARoot and GSteps use ctx: the operands in x were renumbered when they were built. The
  // last branch takes whatever is not named above, so a new alternative with a list ts would
  // become gSteps without a compile error.
  static zep::Gtt_rel buildGtt(const M::GTT_rel& g, const Renumbering* ctx, Args x) {
    return std::visit(
        [&](const auto& a) -> zep::Gtt_rel {
          using A = std::decay_t<decltype(a)>;
          namespace G = M::gtt;
          if constexpr (std::is_same_v<A, G::ARoot>)
            return zep::ARoot(refs(a.ts, ctx));
          else if constexpr (std::is_same_v<A, G::GInv>)
            return zep::GInv(x.gtt(0));
          else if constexpr (std::is_same_v<A, G::AUnion>)
            return zep::AUnion(x.gtt(0), x.gtt(1));
          else if constexpr (std::is_same_v<A, G::ATrancl>)
            return zep::ATrancl(x.gtt(0));
          else if constexpr (std::is_same_v<A, G::GTrancl>)
            return zep::GTrancl(x.gtt(0));
          else if constexpr (std::is_same_v<A, G::AComp>)
            return zep::AComp(x.gtt(0), x.gtt(1));
          else if constexpr (std::is_same_v<A, G::GComp>)
            return zep::GComp(x.gtt(0), x.gtt(1));
          else
            return zep::gSteps(refs(a.ts, ctx)); // GSteps
        },
        g.alt());
  }

  // The rewrite-step family over the translated reference list ts: the checker's own
  // builders of the built-in relations.
  template <int P>
  static zep::Rr2_rel stepRelation(const std::vector<zep::Ftrs>& ts) {
    // P is the template number of the reader's StepRel, so these numbers must stay in step with
    // the reader model.
    if constexpr (P == 11)
      return zep::r2Step(ts);
    else if constexpr (P == 12)
      return zep::r2StepEq(ts);
    else if constexpr (P == 13)
      return zep::r2Steps(ts);
    else if constexpr (P == 14)
      return zep::r2StepsEq(ts);
    else if constexpr (P == 15)
      return zep::r2StepsNF(ts);
    else if constexpr (P == 16)
      return zep::r2ParStep(ts);
    else if constexpr (P == 17)
      return zep::r2RootStep(ts);
    else if constexpr (P == 18)
      return zep::r2RootStepEq(ts);
    else if constexpr (P == 19)
      return zep::r2RootSteps(ts);
    else if constexpr (P == 20)
      return zep::r2RootStepsEq(ts);
    else if constexpr (P == 21)
      return zep::r2NonRootStep(ts);
    else if constexpr (P == 22)
      return zep::r2NonRootStepEq(ts);
    else if constexpr (P == 23)
      return zep::r2NonRootSteps(ts);
    else if constexpr (P == 24)
      return zep::r2NonRootStepsEq(ts);
    else if constexpr (P == 25)
      return zep::r2Meet(ts);
    else {
      // Makes any number outside 11 to 26 a compile error instead of a wrong relation.
      static_assert(P == 26);
      return zep::r2Join(ts);
    }
  }

  // The rewrite-step relations already built, by constructor and (renumbered) references.
  // Certificates name the same few step relations in step after step, and each is a macro of
  // a dozen nodes: building it once keeps one shared value, as the replay's memo tables like.
  struct StepKeyHash {
    // The length seeds the hash, and each round multiplies after mixing in a word, so the order of
    // the references counts. The last line folds the high half into the low bits.
    std::size_t operator()(const std::vector<std::uint64_t>& v) const noexcept {
      std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ v.size();
      for (std::uint64_t x : v)
        h = (h ^ x) * 0xff51afd7ed558ccdULL;
      return static_cast<std::size_t>(h ^ (h >> 32));
    }
  };
  // Keyed by numbers rather than node addresses, so entries stay valid after the reader nodes are
  // gone.
  std::unordered_map<std::vector<std::uint64_t>, zep::Rr2_rel, StepKeyHash> stepRelations;

  // The key is P followed by one word per reference: twice its number, plus 1 for a backward one.
  // Relation 11 over Fwd 0 and Bwd 2 has the key [11, 0, 5]. References in another order give
  // another key.
  template <int P>
  zep::Rr2_rel sharedStepRelation(const std::vector<zep::Ftrs>& ts) {
    std::vector<std::uint64_t> key;
    key.reserve(ts.size() + 1);
    key.push_back(P);
    for (const zep::Ftrs& t : ts) {
      const std::optional<std::uint64_t> n = t.number().to_u64();
      // The bound keeps the shift below from losing bits, which could make two references look
      // alike. Larger numbers still translate correctly; they are just built anew each time.
      if (!n || *n >= (std::uint64_t{1} << 62)) return stepRelation<P>(ts); // no key: build
      key.push_back(*n << 1 | (t.is_bwd() ? 1 : 0));
    }
    auto it = stepRelations.find(key);
    if (it == stepRelations.end())
      it = stepRelations.emplace(std::move(key), stepRelation<P>(ts)).first;
    return it->second;
  }

  zep::Rr2_rel buildRr2(const M::RR2_rel& r, const Renumbering* ctx, Args x) {
    return std::visit(
        [&](const auto& a) -> zep::Rr2_rel {
          using A = std::decay_t<decltype(a)>;
          namespace R = M::rr2;
          // The references are renumbered before the key is made, so two step relations that
          // differ in the reader but agree after renumbering share one entry.
          if constexpr (IsStepRel<A>::value)
            return sharedStepRelation<IsStepRel<A>::position>(refs(a.ts, ctx));
          else if constexpr (std::is_same_v<A, R::R2GTT>)
            return zep::R2GTT_Rel(x.gtt(0), pos2ZEPPos(a.p), ext2ZEPExt(a.e));
          else if constexpr (std::is_same_v<A, R::R2Diag>)
            return zep::R2Diag(x.rr1(0));
          else if constexpr (std::is_same_v<A, R::R2Prod>)
            return zep::R2Prod(x.rr1(0), x.rr1(1));
          else if constexpr (std::is_same_v<A, R::R2Inv>)
            return zep::R2Inv(x.rr2(0));
          else if constexpr (std::is_same_v<A, R::R2Union>)
            return zep::R2Union(x.rr2(0), x.rr2(1));
          else if constexpr (std::is_same_v<A, R::R2Inter>)
            return zep::R2Inter(x.rr2(0), x.rr2(1));
          else if constexpr (std::is_same_v<A, R::R2Diff>)
            return zep::R2Diff(x.rr2(0), x.rr2(1));
          else if constexpr (std::is_same_v<A, R::R2Comp>)
            return zep::R2Comp(x.rr2(0), x.rr2(1));
          else if constexpr (std::is_same_v<A, R::R2Eq>)
            return zep::r2Eq();
          else
            return zep::r2Reflc(x.rr2(0)); // R2Reflc
        },
        r.alt());
  }

  // The last branch builds r1Fin for anything not named above, and nothing in it depends on the
  // alternative's type, so a new alternative needs its own branch here as well as in expand.
  static zep::Rr1_rel buildRr1(const M::RR1_rel& s, const Renumbering* ctx, Args x) {
    return std::visit(
        [&](const auto& a) -> zep::Rr1_rel {
          using A = std::decay_t<decltype(a)>;
          namespace S = M::rr1;
          if constexpr (std::is_same_v<A, S::R1Terms>)
            return zep::R1Terms();
          else if constexpr (std::is_same_v<A, S::R1NF>)
            return zep::R1NF(refs(a.ts, ctx));
          else if constexpr (std::is_same_v<A, S::R1Inf>)
            return zep::R1Inf(x.rr2(0));
          else if constexpr (std::is_same_v<A, S::R1Proj>)
            return zep::R1Proj(nat_of_int(a.n), x.rr2(0));
          else if constexpr (std::is_same_v<A, S::R1Union>)
            return zep::R1Union(x.rr1(0), x.rr1(1));
          else if constexpr (std::is_same_v<A, S::R1Inter>)
            return zep::R1Inter(x.rr1(0), x.rr1(1));
          else if constexpr (std::is_same_v<A, S::R1Diff>)
            return zep::R1Diff(x.rr1(0), x.rr1(1));
          else
            return zep::r1Fin(x.rr2(0)); // R1Fin
        },
        s.alt());
  }

  // Takes no renumbering: the references below were handled in the operands, and the numbers i and
  // j of FRR1 and FRR2 are not rule references, so they are only clamped at 0.
  static zep::Formula buildFormula(const M::Formula& f, Args x) {
    return std::visit(
        [&](const auto& a) -> zep::Formula {
          using A = std::decay_t<decltype(a)>;
          namespace F = M::formula;
          // Uses fs for its length only; the translated members are already in x, in the same
          // order.
          auto list = [&](const M::List<M::Formula>& fs) {
            std::vector<zep::Formula> out;
            out.reserve(fs.size());
            for (std::size_t i = 0; i < fs.size(); ++i)
              out.push_back(x.form(i));
            return out;
          };
          if constexpr (std::is_same_v<A, F::FRR1>)
            return zep::FRR1(x.rr1(0), nat_of_int(a.i));
          else if constexpr (std::is_same_v<A, F::FRR2>)
            return zep::FRR2(x.rr2(0), nat_of_int(a.i), nat_of_int(a.j));
          else if constexpr (std::is_same_v<A, F::FAnd>)
            return zep::FAnd(list(a.fs));
          else if constexpr (std::is_same_v<A, F::FOr>)
            return zep::FOr(list(a.fs));
          else if constexpr (std::is_same_v<A, F::FNot>)
            return zep::FNot(x.form(0));
          else if constexpr (std::is_same_v<A, F::FExists>)
            return zep::FExists(x.form(0));
          else if constexpr (std::is_same_v<A, F::FForall>)
            return zep::FForall(x.form(0));
          else if constexpr (std::is_same_v<A, F::FTrue>)
            return zep::fTrue();
          else if constexpr (std::is_same_v<A, F::FFalse>)
            return zep::fFalse();
          else if constexpr (std::is_same_v<A, F::FRestrict>)
            return x.form(0); // renumbered
          else
            fatal(extensionBelowRootMessage); // FExtendSig (never expanded)
        },
        f.alt());
  }

  Value build(const Item& item) {
    // For a leaf this points just past the last value and is never read.
    Args x{values.data() + (values.size() - item.operands)};
    switch (item.kind) {
    case Kind::Gtt:
      return buildGtt(*static_cast<const M::GTT_rel*>(item.handle), item.ctx, x);
    case Kind::Rr2:
      return buildRr2(*static_cast<const M::RR2_rel*>(item.handle), item.ctx, x);
    case Kind::Rr1:
      return buildRr1(*static_cast<const M::RR1_rel*>(item.handle), item.ctx, x);
    case Kind::Formula:
      break;
    }
    return buildFormula(*static_cast<const M::Formula*>(item.handle), x);
  }

  // Translates the value of the handle (and everything below it); the result is the one value
  // left on the value stack.
  Value walk(Kind kind, const void* handle) {
    // Clears anything an earlier walk left behind if it was cut short by an exception.
    stack.clear();
    values.clear();
    stack.push_back(Item{kind, handle, nullptr});
    while (!stack.empty()) {
      std::size_t top = stack.size() - 1;
      Item& item = stack[top];
      if (!item.expanded) {
        // Looking up only shared nodes saves a hash lookup for the rest. A node once remembered is
        // held by its memo entry too, so it still counts as shared when met later.
        const Value* known = shared(nodeOf(item)) ? memoised(item) : nullptr;
        if (known) {
          values.push_back(*known);
          stack.pop_back();
          continue;
        }
        // Has to be set before expand, whose pushes can leave the reference item dangling.
        item.expanded = true;
        expand(top);
        continue;
      }
      Item done = stack[top];
      stack.pop_back();
      // Interning happens bottom-up: the operands were interned before their parent was built from
      // them.
      Value v =
          std::visit([this](const auto& x) { return Value(interner.intern(x)); }, build(done));
      // Drops the operands only after build has read them through its pointer. resize needs Value
      // to be default constructible even when shrinking, so its first alternative must be.
      values.resize(values.size() - done.operands);
      if (shared(nodeOf(done))) remember(done, v);
      values.push_back(std::move(v));
    }
    Value out = std::move(values.back());
    values.clear();
    return out;
  }
};

Translator::Translator() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Translator::~Translator() = default;

// The get cannot fail, since walk builds the root by the kind given here. The handle's address is
// used only during the call.
zep::Gtt_rel Translator::gtt(const M::GTT_rel& g) {
  return std::get<zep::Gtt_rel>(impl_->walk(Kind::Gtt, &g));
}
zep::Rr2_rel Translator::rr2(const M::RR2_rel& r) {
  return std::get<zep::Rr2_rel>(impl_->walk(Kind::Rr2, &r));
}
zep::Rr1_rel Translator::rr1(const M::RR1_rel& s) {
  return std::get<zep::Rr1_rel>(impl_->walk(Kind::Rr1, &s));
}
zep::Formula Translator::formula(const M::Formula& f) {
  return std::get<zep::Formula>(impl_->walk(Kind::Formula, &f));
}

// An inference is not a node of the walk. The relation inside IRR1 or IRR2 gets a walk of its own
// on the same Impl, so it shares with the formulas; the remaining fields are numbers, where
// negatives become 0.
zep::Inference Translator::inference(const M::Inference& i) {
  auto nats = [](const M::List<M::Int>& xs) {
    std::vector<Nat> out;
    out.reserve(xs.size());
    for (M::Int x : xs)
      out.push_back(nat_of_int(x));
    return out;
  };
  return std::visit(
      [&](const auto& a) -> zep::Inference {
        using A = std::decay_t<decltype(a)>;
        namespace I = M::inference;
        if constexpr (std::is_same_v<A, I::IRR1>)
          return zep::IRR1(rr1(a.s), nat_of_int(a.i));
        else if constexpr (std::is_same_v<A, I::IRR2>)
          return zep::IRR2(rr2(a.r), nat_of_int(a.i), nat_of_int(a.j));
        else if constexpr (std::is_same_v<A, I::IAnd>)
          return zep::IAnd(nats(a.ps));
        else if constexpr (std::is_same_v<A, I::IOr>)
          return zep::IOr(nats(a.ps));
        else if constexpr (std::is_same_v<A, I::INot>)
          return zep::INot(nat_of_int(a.p));
        else if constexpr (std::is_same_v<A, I::IExists>)
          return zep::IExists(nat_of_int(a.p));
        else if constexpr (std::is_same_v<A, I::IRename>)
          return zep::IRename(nat_of_int(a.p), nats(a.xs));
        else if constexpr (std::is_same_v<A, I::INNFPlus>)
          return zep::INNFPlus(nat_of_int(a.p));
        else
          return zep::IRepl(eq2ZEPEq(a.e), nats(a.xs), nat_of_int(a.p)); // IRepl
      },
      i.alt());
}

zep::Step Translator::step(const M::Step& s) {
  std::vector<zep::Info> infos;
  infos.reserve(s.infos.size());
  for (const M::Info& i : s.infos)
    infos.push_back(info2ZEPinfo(i));
  // The order in which arguments are evaluated is unspecified. That is harmless here, as the
  // inference and the formula run as separate, complete walks.
  return zep::make_step(nat_of_int(s.index), inference(s.inference), formula(s.formula),
                        std::move(infos));
}

// All steps go through this one translator, so a node or step relation that occurs in several
// steps is translated once. The memo also keeps the shared reader nodes alive until it is cleared.
zep::Certificate Translator::certificate(const M::Certificate& c) {
  zep::Certificate out;
  out.steps.reserve(c.steps().size());
  for (const M::Step& s : c.steps())
    out.steps.push_back(step(s));
  out.claim = claim2ZEPClaim(c.claim());
  out.final_step = nat_of_int(c.concludingIndex());
  return out;
}

// The three go together: memo and restriction keys hold pointers into renumberings, and a later
// renumbering at a reused address could match a stale key. The interner stays, so equal values
// read afterwards still share checker nodes. Not to be called during a walk.
void Translator::forgetReaderNodes() {
  impl_->memo.clear();
  impl_->restrictions.clear();
  impl_->renumberings.clear();
}

// Each of these uses a temporary translator, so two calls share no memo or interner.
zep::Gtt_rel gtt2ZEPGtt(const M::GTT_rel& g) { return Translator().gtt(g); }
zep::Rr2_rel rr22ZEPRr2(const M::RR2_rel& r) { return Translator().rr2(r); }
zep::Rr1_rel rr12ZEPRr1(const M::RR1_rel& s) { return Translator().rr1(s); }
zep::Formula form2ZEPform(const M::Formula& f) { return Translator().formula(f); }
zep::Inference inf2ZEPInf(const M::Inference& i) { return Translator().inference(i); }
zep::Step step2ZEPStep(const M::Step& s) { return Translator().step(s); }
// Sharing between steps is kept within this one call, unlike when each step is passed to
// step2ZEPStep.
zep::Certificate crt2ZEPCrt(const M::Certificate& c) { return Translator().certificate(c); }

} // namespace quorlin::driver
