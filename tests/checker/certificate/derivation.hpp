// The plain derivation of a formula as certificate steps, for the tests that replay random
// certificates.
#pragma once

#include "fixture.hpp"

#include <cstddef>
#include <vector>

namespace quorlin::zep::test {

struct Derivation {
  std::vector<Step> steps;

  std::size_t add(Inference inf, Formula f) {
    steps.push_back(make_step(Nat(steps.size()), std::move(inf), std::move(f), {}));
    return steps.size() - 1;
  }
  const Formula& stated(std::size_t i) const { return steps[i].second.second.first; }
  std::size_t negate(std::size_t i) { return add(INot(Nat(i)), FNot(stated(i))); }

  // Atoms by IRR1/IRR2, forall as not-exists-not, or as not-and-not; a premise named twice in
  // a conjunction is named twice in the step.
  std::size_t derive(const Formula& f) {
    switch (f.alt()) {
    case Formula_alt::FRR1:
      return add(IRR1(f.rr1(), f.var()), f);
    case Formula_alt::FRR2:
      return add(IRR2(f.rr2(), f.var1(), f.var2()), f);
    case Formula_alt::FNot:
      return negate(derive(f.body()));
    case Formula_alt::FExists: {
      const std::size_t b = derive(f.body());
      return add(IExists(Nat(b)), FExists(stated(b)));
    }
    case Formula_alt::FForall: {
      const std::size_t b = negate(derive(f.body()));
      return negate(add(IExists(Nat(b)), FExists(stated(b))));
    }
    case Formula_alt::FAnd:
    case Formula_alt::FOr: {
      const bool is_or = f.alt() == Formula_alt::FOr;
      std::vector<Nat> ps;
      std::vector<Formula> fs;
      for (const Formula& g : f.list()) {
        std::size_t p = 0;
        bool seen = false;
        for (std::size_t j = 0; j < fs.size() && !seen; ++j)
          if (equal_formula(g, f.list()[j])) {
            p = ps[j].to_size();
            seen = true;
          }
        if (!seen) p = is_or ? negate(derive(g)) : derive(g);
        ps.push_back(Nat(p));
        fs.push_back(stated(p));
      }
      const std::size_t c = add(IAnd(ps), FAnd(fs));
      return is_or ? negate(c) : c;
    }
    default:
      return add(IAnd({}), fTrue());
    }
  }
};

} // namespace quorlin::zep::test
