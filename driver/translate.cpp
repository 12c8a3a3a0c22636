#include "driver/translate.hpp"

#include "base/fatal.hpp"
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

enum class Kind : std::uint8_t { Gtt, Rr2, Rr1, Formula };

// Where the references of a formula under restrictions end up: reference i becomes table[i],
// or `fallback` past the table's end. The identity is the null pointer.
struct Renumbering {
  std::vector<Nat> table;
  Nat fallback;
};

Nat renumber(const Renumbering* r, Nat n) {
  if (r == nullptr) return n;
  std::optional<std::uint64_t> i = n.to_u64();
  if (i && *i < r->table.size()) return r->table[*i];
  return r->fallback;
}

struct Key {
  const void* node;
  const Renumbering* ctx;
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    std::size_t a = std::hash<const void*>()(k.node);
    std::size_t b = std::hash<const void*>()(k.ctx);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// A memo entry keeps its reader node alive, so that no later node can take its address.
template <class T>
struct Entry {
  M::detail::NodePtr keep;
  T value;
};
template <class T>
using Memo = std::unordered_map<Key, Entry<T>, KeyHash>;

template <class T>
struct IsStepRel : std::false_type {};
template <int P>
struct IsStepRel<M::rr2::StepRel<P>> : std::true_type {
  static constexpr int position = P;
};

} // namespace

zep::Ftrs trs2ZEPTrs(const M::Trs& t) {
  Nat n = nat_of_int(t.n);
  return t.ctor == M::Trs::Ctor::Fwd ? zep::Fwd(std::move(n)) : zep::Bwd(std::move(n));
}

zep::Pos_step pos2ZEPPos(M::Pos_step p) {
  switch (p) {
  case M::Pos_step::PRoot:
    return zep::PRoot;
  case M::Pos_step::PNonRoot:
    return zep::PNonRoot;
  case M::Pos_step::PAny:
    break;
  }
  return zep::PAny;
}

zep::Ext_step ext2ZEPExt(M::Ext_step e) {
  switch (e) {
  case M::Ext_step::ESingle:
    return zep::ESingle;
  case M::Ext_step::EParallel:
    return zep::EParallel;
  case M::Ext_step::EStrictParallel:
    break;
  }
  return zep::EStrictParallel;
}

zep::Equivalence eq2ZEPEq(M::Equivalence e) {
  return e == M::Equivalence::EDistribAndOr ? zep::EDistribAndOr : zep::EDistribOrAnd;
}

zep::Info info2ZEPinfo(const M::Info& i) {
  return zep::Size(nat_of_int(i.s1), nat_of_int(i.s2), nat_of_int(i.s3));
}

zep::Claim claim2ZEPClaim(M::Claim c) { return c == M::Claim::Empty ? zep::Emptya : zep::Nonempty; }

struct Translator::Impl {
  Memo<zep::Gtt_rel> gtts;
  Memo<zep::Rr2_rel> rr2s;
  Memo<zep::Rr1_rel> rr1s;
  Memo<zep::Formula> forms;
  // Renumberings live as long as the translator (the memo keys point at them).
  std::deque<Renumbering> renumberings;
  // (restriction node, enclosing renumbering) -> the renumbering of its body.
  std::unordered_map<Key, const Renumbering*, KeyHash> restrictions;

  struct Item {
    Kind kind;
    M::detail::NodePtr node;
    const Renumbering* ctx;
    const Renumbering* bodyCtx; // restrictions only
    bool expanded;
  };
  std::vector<Item> stack;

  bool memoised(Kind k, const void* node, const Renumbering* ctx) const {
    Key key{node, ctx};
    switch (k) {
    case Kind::Gtt:
      return gtts.count(key) != 0;
    case Kind::Rr2:
      return rr2s.count(key) != 0;
    case Kind::Rr1:
      return rr1s.count(key) != 0;
    case Kind::Formula:
      break;
    }
    return forms.count(key) != 0;
  }

  const zep::Gtt_rel& get(const M::GTT_rel& g, const Renumbering* ctx) const {
    return gtts.at(Key{g.identity(), ctx}).value;
  }
  const zep::Rr2_rel& get(const M::RR2_rel& r, const Renumbering* ctx) const {
    return rr2s.at(Key{r.identity(), ctx}).value;
  }
  const zep::Rr1_rel& get(const M::RR1_rel& s, const Renumbering* ctx) const {
    return rr1s.at(Key{s.identity(), ctx}).value;
  }
  const zep::Formula& get(const M::Formula& f, const Renumbering* ctx) const {
    return forms.at(Key{f.identity(), ctx}).value;
  }

  static std::vector<zep::Ftrs> refs(const M::List<M::Trs>& ts, const Renumbering* ctx) {
    std::vector<zep::Ftrs> out;
    out.reserve(ts.size());
    for (const M::Trs& t : ts) {
      Nat n = renumber(ctx, nat_of_int(t.n));
      out.push_back(t.ctor == M::Trs::Ctor::Fwd ? zep::Fwd(std::move(n)) : zep::Bwd(std::move(n)));
    }
    return out;
  }

  const Renumbering* restriction(const void* node, const Renumbering* ctx,
                                 const M::List<M::Int>& ns) {
    auto [it, fresh] = restrictions.try_emplace(Key{node, ctx}, nullptr);
    if (!fresh) return it->second;
    Renumbering r;
    r.table.reserve(ns.size());
    for (M::Int n : ns)
      r.table.push_back(renumber(ctx, nat_of_int(n)));
    r.fallback = renumber(ctx, Nat());
    renumberings.push_back(std::move(r));
    it->second = &renumberings.back();
    return it->second;
  }

  // ---- Children --------------------------------------------------------------------------

  void push(Kind k, const M::detail::NodePtr& n, const Renumbering* ctx) {
    if (!memoised(k, n.get(), ctx)) stack.push_back(Item{k, n, ctx, nullptr, false});
  }
  void push(const M::GTT_rel& g, const Renumbering* ctx) { push(Kind::Gtt, g.node(), ctx); }
  void push(const M::RR2_rel& r, const Renumbering* ctx) { push(Kind::Rr2, r.node(), ctx); }
  void push(const M::RR1_rel& s, const Renumbering* ctx) { push(Kind::Rr1, s.node(), ctx); }
  void push(const M::Formula& f, const Renumbering* ctx) { push(Kind::Formula, f.node(), ctx); }

  // Pushes the operands of the item at `index`; sets its body renumbering for a restriction.
  void expand(std::size_t index) {
    Item item = stack[index];
    const Renumbering* ctx = item.ctx;
    switch (item.kind) {
    case Kind::Gtt:
      std::visit(
          [&](const auto& a) {
            if constexpr (requires { a.g; }) {
              push(a.g, ctx); // GInv, ATrancl, GTrancl
            } else if constexpr (requires { a.g1; }) {
              push(a.g2, ctx);
              push(a.g1, ctx);
            }
          },
          M::GTT_rel(item.node).alt());
      break;
    case Kind::Rr2:
      std::visit(
          [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, M::rr2::R2GTT>) {
              push(a.g, ctx);
            } else if constexpr (std::is_same_v<A, M::rr2::R2Diag>) {
              push(a.s, ctx);
            } else if constexpr (std::is_same_v<A, M::rr2::R2Prod>) {
              push(a.s2, ctx);
              push(a.s1, ctx);
            } else if constexpr (std::is_same_v<A, M::rr2::R2Inv> ||
                                 std::is_same_v<A, M::rr2::R2Reflc>) {
              push(a.r, ctx);
            } else if constexpr (requires { a.r1; }) {
              push(a.r2, ctx);
              push(a.r1, ctx);
            }
          },
          M::RR2_rel(item.node).alt());
      break;
    case Kind::Rr1:
      std::visit(
          [&](const auto& a) {
            if constexpr (requires { a.r; }) {
              push(a.r, ctx); // R1Inf, R1Proj, R1Fin
            } else if constexpr (requires { a.s1; }) {
              push(a.s2, ctx);
              push(a.s1, ctx);
            }
          },
          M::RR1_rel(item.node).alt());
      break;
    case Kind::Formula:
      std::visit(
          [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, M::formula::FRR1>) {
              push(a.s, ctx);
            } else if constexpr (std::is_same_v<A, M::formula::FRR2>) {
              push(a.r, ctx);
            } else if constexpr (std::is_same_v<A, M::formula::FAnd> ||
                                 std::is_same_v<A, M::formula::FOr>) {
              for (std::size_t i = a.fs.size(); i-- > 0;)
                push(a.fs[i], ctx);
            } else if constexpr (std::is_same_v<A, M::formula::FExtendSig>) {
              fatal(extensionBelowRootMessage);
            } else if constexpr (std::is_same_v<A, M::formula::FRestrict>) {
              const Renumbering* body = restriction(item.node.get(), ctx, a.xs);
              stack[index].bodyCtx = body;
              push(a.f, body);
            } else if constexpr (requires { a.f; }) {
              push(a.f, ctx); // FNot, FExists, FForall
            }
          },
          M::Formula(item.node).alt());
      break;
    }
  }

  // ---- Building from translated operands --------------------------------------------------

  zep::Gtt_rel buildGtt(const M::GTT_rel& g, const Renumbering* ctx) const {
    return std::visit(
        [&](const auto& a) -> zep::Gtt_rel {
          using A = std::decay_t<decltype(a)>;
          namespace G = M::gtt;
          if constexpr (std::is_same_v<A, G::ARoot>)
            return zep::ARoot(refs(a.ts, ctx));
          else if constexpr (std::is_same_v<A, G::GInv>)
            return zep::GInv(get(a.g, ctx));
          else if constexpr (std::is_same_v<A, G::AUnion>)
            return zep::AUnion(get(a.g1, ctx), get(a.g2, ctx));
          else if constexpr (std::is_same_v<A, G::ATrancl>)
            return zep::ATrancl(get(a.g, ctx));
          else if constexpr (std::is_same_v<A, G::GTrancl>)
            return zep::GTrancl(get(a.g, ctx));
          else if constexpr (std::is_same_v<A, G::AComp>)
            return zep::AComp(get(a.g1, ctx), get(a.g2, ctx));
          else if constexpr (std::is_same_v<A, G::GComp>)
            return zep::GComp(get(a.g1, ctx), get(a.g2, ctx));
          else
            return zep::GTrancl(zep::ARoot(refs(a.ts, ctx))); // GSteps
        },
        g.alt());
  }

  // The rewrite-step family over the translated reference list ts.
  template <int P>
  static zep::Rr2_rel stepRelation(std::vector<zep::Ftrs> ts) {
    using zep::EParallel, zep::ESingle, zep::EStrictParallel, zep::PAny, zep::PNonRoot, zep::PRoot;
    auto root = [&] { return zep::ARoot(ts); };
    auto closure = [&] { return zep::GTrancl(root()); }; // G
    auto orEqual = [](const zep::Rr2_rel& r) { return zep::R2Union(r, zep::r2Eq()); };
    if constexpr (P == 11)
      return zep::R2GTT_Rel(root(), PAny, ESingle);
    else if constexpr (P == 12)
      return orEqual(zep::R2GTT_Rel(root(), PAny, ESingle));
    else if constexpr (P == 13)
      return zep::R2GTT_Rel(closure(), PAny, EStrictParallel);
    else if constexpr (P == 14)
      return zep::R2GTT_Rel(closure(), PAny, EParallel);
    else if constexpr (P == 15)
      return zep::R2Inter(zep::R2GTT_Rel(closure(), PAny, EParallel),
                          zep::R2Prod(zep::R1Terms(), zep::R1NF(ts)));
    else if constexpr (P == 16)
      return zep::R2GTT_Rel(root(), PAny, EParallel);
    else if constexpr (P == 17)
      return zep::R2GTT_Rel(root(), PRoot, ESingle);
    else if constexpr (P == 18)
      return orEqual(zep::R2GTT_Rel(root(), PRoot, ESingle));
    else if constexpr (P == 19)
      return zep::R2GTT_Rel(zep::ATrancl(root()), PRoot, ESingle);
    else if constexpr (P == 20)
      return orEqual(zep::R2GTT_Rel(zep::ATrancl(root()), PRoot, ESingle));
    else if constexpr (P == 21)
      return zep::R2GTT_Rel(root(), PNonRoot, ESingle);
    else if constexpr (P == 22)
      return orEqual(zep::R2GTT_Rel(root(), PNonRoot, ESingle));
    else if constexpr (P == 23)
      return zep::R2GTT_Rel(closure(), PNonRoot, EStrictParallel);
    else if constexpr (P == 24)
      return zep::R2GTT_Rel(closure(), PNonRoot, EParallel);
    else if constexpr (P == 25) {
      zep::Gtt_rel g = closure();
      return zep::R2GTT_Rel(zep::GComp(zep::GInv(g), g), PAny, EParallel);
    } else {
      static_assert(P == 26);
      zep::Gtt_rel g = closure();
      return zep::R2GTT_Rel(zep::GComp(g, zep::GInv(g)), PAny, EParallel);
    }
  }

  zep::Rr2_rel buildRr2(const M::RR2_rel& r, const Renumbering* ctx) const {
    return std::visit(
        [&](const auto& a) -> zep::Rr2_rel {
          using A = std::decay_t<decltype(a)>;
          namespace R = M::rr2;
          if constexpr (IsStepRel<A>::value)
            return stepRelation<IsStepRel<A>::position>(refs(a.ts, ctx));
          else if constexpr (std::is_same_v<A, R::R2GTT>)
            return zep::R2GTT_Rel(get(a.g, ctx), pos2ZEPPos(a.p), ext2ZEPExt(a.e));
          else if constexpr (std::is_same_v<A, R::R2Diag>)
            return zep::R2Diag(get(a.s, ctx));
          else if constexpr (std::is_same_v<A, R::R2Prod>)
            return zep::R2Prod(get(a.s1, ctx), get(a.s2, ctx));
          else if constexpr (std::is_same_v<A, R::R2Inv>)
            return zep::R2Inv(get(a.r, ctx));
          else if constexpr (std::is_same_v<A, R::R2Union>)
            return zep::R2Union(get(a.r1, ctx), get(a.r2, ctx));
          else if constexpr (std::is_same_v<A, R::R2Inter>)
            return zep::R2Inter(get(a.r1, ctx), get(a.r2, ctx));
          else if constexpr (std::is_same_v<A, R::R2Diff>)
            return zep::R2Diff(get(a.r1, ctx), get(a.r2, ctx));
          else if constexpr (std::is_same_v<A, R::R2Comp>)
            return zep::R2Comp(get(a.r1, ctx), get(a.r2, ctx));
          else if constexpr (std::is_same_v<A, R::R2Eq>)
            return zep::r2Eq();
          else
            return zep::R2Union(get(a.r, ctx), zep::r2Eq()); // R2Reflc
        },
        r.alt());
  }

  zep::Rr1_rel buildRr1(const M::RR1_rel& s, const Renumbering* ctx) const {
    return std::visit(
        [&](const auto& a) -> zep::Rr1_rel {
          using A = std::decay_t<decltype(a)>;
          namespace S = M::rr1;
          if constexpr (std::is_same_v<A, S::R1Terms>)
            return zep::R1Terms();
          else if constexpr (std::is_same_v<A, S::R1NF>)
            return zep::R1NF(refs(a.ts, ctx));
          else if constexpr (std::is_same_v<A, S::R1Inf>)
            return zep::R1Inf(get(a.r, ctx));
          else if constexpr (std::is_same_v<A, S::R1Proj>)
            return zep::R1Proj(nat_of_int(a.n), get(a.r, ctx));
          else if constexpr (std::is_same_v<A, S::R1Union>)
            return zep::R1Union(get(a.s1, ctx), get(a.s2, ctx));
          else if constexpr (std::is_same_v<A, S::R1Inter>)
            return zep::R1Inter(get(a.s1, ctx), get(a.s2, ctx));
          else if constexpr (std::is_same_v<A, S::R1Diff>)
            return zep::R1Diff(get(a.s1, ctx), get(a.s2, ctx));
          else
            return zep::R1Diff(zep::R1Terms(), zep::R1Inf(get(a.r, ctx))); // R1Fin
        },
        s.alt());
  }

  zep::Formula buildFormula(const M::Formula& f, const Renumbering* ctx,
                            const Renumbering* bodyCtx) const {
    return std::visit(
        [&](const auto& a) -> zep::Formula {
          using A = std::decay_t<decltype(a)>;
          namespace F = M::formula;
          auto list = [&](const M::List<M::Formula>& fs) {
            std::vector<zep::Formula> out;
            out.reserve(fs.size());
            for (const M::Formula& x : fs)
              out.push_back(get(x, ctx));
            return out;
          };
          if constexpr (std::is_same_v<A, F::FRR1>)
            return zep::FRR1(get(a.s, ctx), nat_of_int(a.i));
          else if constexpr (std::is_same_v<A, F::FRR2>)
            return zep::FRR2(get(a.r, ctx), nat_of_int(a.i), nat_of_int(a.j));
          else if constexpr (std::is_same_v<A, F::FAnd>)
            return zep::FAnd(list(a.fs));
          else if constexpr (std::is_same_v<A, F::FOr>)
            return zep::FOr(list(a.fs));
          else if constexpr (std::is_same_v<A, F::FNot>)
            return zep::FNot(get(a.f, ctx));
          else if constexpr (std::is_same_v<A, F::FExists>)
            return zep::FExists(get(a.f, ctx));
          else if constexpr (std::is_same_v<A, F::FForall>)
            return zep::FForall(get(a.f, ctx));
          else if constexpr (std::is_same_v<A, F::FTrue>)
            return zep::fTrue();
          else if constexpr (std::is_same_v<A, F::FFalse>)
            return zep::fFalse();
          else if constexpr (std::is_same_v<A, F::FRestrict>)
            return get(a.f, bodyCtx);
          else
            fatal(extensionBelowRootMessage); // FExtendSig (never expanded)
        },
        f.alt());
  }

  void build(const Item& item) {
    Key key{item.node.get(), item.ctx};
    switch (item.kind) {
    case Kind::Gtt:
      gtts.emplace(key, Entry<zep::Gtt_rel>{item.node, buildGtt(M::GTT_rel(item.node), item.ctx)});
      break;
    case Kind::Rr2:
      rr2s.emplace(key, Entry<zep::Rr2_rel>{item.node, buildRr2(M::RR2_rel(item.node), item.ctx)});
      break;
    case Kind::Rr1:
      rr1s.emplace(key, Entry<zep::Rr1_rel>{item.node, buildRr1(M::RR1_rel(item.node), item.ctx)});
      break;
    case Kind::Formula:
      forms.emplace(key, Entry<zep::Formula>{item.node, buildFormula(M::Formula(item.node),
                                                                     item.ctx, item.bodyCtx)});
      break;
    }
  }

  // Translates the value at `root` (and everything below it) into the memo.
  void walk(Kind kind, const M::detail::NodePtr& root) {
    stack.clear();
    push(kind, root, nullptr);
    while (!stack.empty()) {
      std::size_t top = stack.size() - 1;
      Item& item = stack[top];
      if (memoised(item.kind, item.node.get(), item.ctx)) {
        stack.pop_back();
      } else if (!item.expanded) {
        item.expanded = true;
        expand(top);
      } else {
        Item done = std::move(stack[top]);
        stack.pop_back();
        build(done);
      }
    }
  }
};

Translator::Translator() : impl_(std::make_unique<Impl>()) {}
Translator::~Translator() = default;

zep::Gtt_rel Translator::gtt(const M::GTT_rel& g) {
  impl_->walk(Kind::Gtt, g.node());
  return impl_->get(g, nullptr);
}
zep::Rr2_rel Translator::rr2(const M::RR2_rel& r) {
  impl_->walk(Kind::Rr2, r.node());
  return impl_->get(r, nullptr);
}
zep::Rr1_rel Translator::rr1(const M::RR1_rel& s) {
  impl_->walk(Kind::Rr1, s.node());
  return impl_->get(s, nullptr);
}
zep::Formula Translator::formula(const M::Formula& f) {
  impl_->walk(Kind::Formula, f.node());
  return impl_->get(f, nullptr);
}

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
  return zep::make_step(nat_of_int(s.index), inference(s.inference), formula(s.formula),
                        std::move(infos));
}

zep::Certificate Translator::certificate(const M::Certificate& c) {
  zep::Certificate out;
  out.steps.reserve(c.steps().size());
  for (const M::Step& s : c.steps())
    out.steps.push_back(step(s));
  out.claim = claim2ZEPClaim(c.claim());
  out.final_step = nat_of_int(c.concludingIndex());
  return out;
}

zep::Gtt_rel gtt2ZEPGtt(const M::GTT_rel& g) { return Translator().gtt(g); }
zep::Rr2_rel rr22ZEPRr2(const M::RR2_rel& r) { return Translator().rr2(r); }
zep::Rr1_rel rr12ZEPRr1(const M::RR1_rel& s) { return Translator().rr1(s); }
zep::Formula form2ZEPform(const M::Formula& f) { return Translator().formula(f); }
zep::Inference inf2ZEPInf(const M::Inference& i) { return Translator().inference(i); }
zep::Step step2ZEPStep(const M::Step& s) { return Translator().step(s); }
zep::Certificate crt2ZEPCrt(const M::Certificate& c) { return Translator().certificate(c); }

} // namespace quorlin::driver
