// The frame tests of a certificate.
#include "checker/certificate/frame.hpp"

#include "checker/automata/term_signature.hpp"

#include <set>
#include <vector>

namespace quorlin::zep {

namespace {

// The variables of a term from left to right; false at the first repeated one.
bool collect_linear_vars(const Term<>& t, std::vector<Symbol>& vars) {
  std::vector<const Term<>*> stack{&t};
  std::set<Symbol, LessBy<Symbol>> seen;
  while (!stack.empty()) {
    const Term<>* u = stack.back();
    stack.pop_back();
    if (u->is_var()) {
      if (!seen.insert(u->var()).second) return false;
      vars.push_back(u->var());
      continue;
    }
    const auto& args = u->args();
    for (std::size_t i = args.size(); i-- > 0;)
      stack.push_back(&args[i]);
  }
  return true;
}

} // namespace

bool frame_ok(const Signature& sig, const Rule_sets& systems, bool answer, const Formula& formula,
              Step_source& steps, Claim claim, const Nat& final_step) {
  if (!(final_step < Nat(steps.size()))) return false;
  if (answer ? claim != Nonempty : claim != Emptya) return false;
  const Step& concluding = steps.at(final_step.to_size());
  if (!equal_formula(concluding.second.second.first, formula)) return false;
  bool constant = false;
  for (const Signature_entry& e : sig.elements())
    constant = constant || e.second.is_zero();
  if (!constant) return false;
  // Every rule's linearity before any symbol's lookup: it is cheaper, and a frame that fails on
  // it looks up none. Each symbol is looked up in the signature (log of its size), never the
  // signature walked per rule: that made the frame quadratic in rules over signatures as large.
  for (const FSet<Trs_rule>& rules : systems) {
    for (const Trs_rule& r : rules.elements())
      if (!linear_separated_rule(r.first, r.second)) return false;
    for (const Trs_rule& r : rules.elements())
      if (!symbols_within(r.first, sig) || !symbols_within(r.second, sig)) return false;
  }
  return true;
}

bool linear_separated_rule(const Term<>& l, const Term<>& r) {
  std::vector<Symbol> lv, rv;
  if (!collect_linear_vars(l, lv)) return false;
  if (!collect_linear_vars(r, rv)) return false;
  const FSet<Symbol> ls = FSet<Symbol>::from_list(std::move(lv));
  for (const Symbol& x : rv)
    if (member(x, ls)) return false;
  return true;
}

} // namespace quorlin::zep
