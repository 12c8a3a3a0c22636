// Small checker values and their equality and order: `Cl_states`, `Ftrs`, `Pos_step`,
// `Ext_step`, `Claim`, `Equivalence`, `Info`.
//
// Invariants: field-less alternatives are enumerators, ordered by declaration order; `Ftrs`
// orders every `Fwd` before every `Bwd`, then by number.
#pragma once

#include "checker/values/basic.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorlin::zep {

// Marker states of constructions: Cl_state < Tr_state < Fin_state < Fin_clstate.
enum Cl_states : std::uint8_t { Cl_state, Tr_state, Fin_state, Fin_clstate };
// Where a rewrite step happens.
enum Pos_step : std::uint8_t { PRoot, PNonRoot, PAny };
// How steps are combined.
enum Ext_step : std::uint8_t { ESingle, EParallel, EStrictParallel };
// The claim about the concluding automaton's language.
enum Claim : std::uint8_t { Emptya, Nonempty };
// Equivalences of `IRepl`.
enum Equivalence : std::uint8_t { EDistribAndOr, EDistribOrAnd };

// ---- Cl_states ------------------------------------------------------------------------------

inline Ordera compare_cl_states(Cl_states a, Cl_states b) noexcept {
  return compare_numeric(static_cast<int>(a), static_cast<int>(b));
}
inline bool less_cl_states(Cl_states a, Cl_states b) noexcept {
  return static_cast<int>(a) < static_cast<int>(b);
}
inline bool less_eq_cl_states(Cl_states a, Cl_states b) noexcept {
  return static_cast<int>(a) <= static_cast<int>(b);
}
// Some Cl_states value lies strictly between the bounds.
bool cproper_interval_cl_states(const std::optional<Cl_states>& lo,
                                const std::optional<Cl_states>& hi) noexcept;

template <>
struct CProperInterval<Cl_states> {
  bool operator()(const std::optional<Cl_states>& lo, const std::optional<Cl_states>& hi) const {
    return cproper_interval_cl_states(lo, hi);
  }
};
template <>
struct CEnum<Cl_states> : CEnum_base<Cl_states> {
  static std::vector<Cl_states> values() { return {Cl_state, Tr_state, Fin_state, Fin_clstate}; }
};

// ---- Ftrs -----------------------------------------------------------------------------------

// A rewrite-system reference: Fwd n or Bwd n (n counted from 0 in command-line order).
class Ftrs {
public:
  enum Dir : std::uint8_t { Fwd_dir, Bwd_dir };
  Ftrs() = default;
  Ftrs(Dir dir, Nat n) : dir_(dir), n_(std::move(n)) {}

  bool is_fwd() const noexcept { return dir_ == Fwd_dir; }
  bool is_bwd() const noexcept { return dir_ == Bwd_dir; }
  // 0 for Fwd, 1 for Bwd.
  std::size_t alt() const noexcept { return dir_; }
  Dir dir() const noexcept { return dir_; }
  // The rewrite-system number.
  const Nat& number() const noexcept { return n_; }

  friend bool operator==(const Ftrs& a, const Ftrs& b) noexcept {
    return a.dir_ == b.dir_ && a.n_ == b.n_;
  }

private:
  Dir dir_ = Fwd_dir;
  Nat n_;
};

inline Ftrs Fwd(Nat n) { return Ftrs(Ftrs::Fwd_dir, std::move(n)); }
inline Ftrs Bwd(Nat n) { return Ftrs(Ftrs::Bwd_dir, std::move(n)); }

inline Ordera compare_ftrs(const Ftrs& a, const Ftrs& b) noexcept {
  if (a.dir() != b.dir()) return a.is_fwd() ? Ordera::Lt : Ordera::Gt;
  return compare_nat(a.number(), b.number());
}

// ---- Info --------------------------------------------------------------------------------------

// Size information of a certificate step: Size with three numbers.
struct Info {
  Nat a, b, c;
  friend bool operator==(const Info&, const Info&) = default;
};
inline Info Size(Nat a, Nat b, Nat c) { return Info{std::move(a), std::move(b), std::move(c)}; }

} // namespace quorlin::zep

template <>
struct quorlin::Compare<quorlin::zep::Ftrs> {
  Ordera operator()(const zep::Ftrs& a, const zep::Ftrs& b) const noexcept {
    return zep::compare_ftrs(a, b);
  }
};
template <>
struct quorlin::Compare<quorlin::zep::Info> {
  Ordera operator()(const zep::Info& x, const zep::Info& y) const noexcept {
    Ordera r = compare_nat_values(x.a, y.a);
    if (r != Ordera::Eqa) return r;
    r = compare_nat_values(x.b, y.b);
    if (r != Ordera::Eqa) return r;
    return compare_nat_values(x.c, y.c);
  }
};
