// The translations of the reader model's leaf values (no sub-values, so no memo): rule-set
// references, step kinds, equivalences, size information and claims.
#include "driver/translate.hpp"

#include "driver/names.hpp"

#include <utility>

namespace quorlin::driver {

namespace M = quorlin::model;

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

} // namespace quorlin::driver
