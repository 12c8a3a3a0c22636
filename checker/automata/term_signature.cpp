/*
 * Collects the (symbol, arity) pairs or the variables of a term, and tests a term's pairs against
 * a given signature. The collectors visit the whole term, push each occurrence into a vector and
 * leave repeats to the set built from it. The test builds no set and ends at the first node that
 * fails. Both walks keep their own stack, so a deep term does not deepen the call stack.
 */
#include "checker/automata/term_signature.hpp"

#include <vector>

namespace quorlin::zep {

namespace {
// Visits every node of t once (explicit stack; shared subterms are visited per occurrence).
template <class Visit>
void for_each_node(const Term<>& t, const Visit& visit) {
  std::vector<const Term<>*> stack{&t};
  while (!stack.empty()) {
    const Term<>* u = stack.back();
    stack.pop_back();
    visit(*u);
    // The stack points into t itself, so t must stay alive and unchanged until the walk ends.
    for (const Term<>& a : u->args())
      stack.push_back(&a);
  }
}

// Whether `holds` is true of every node of t, stopping at the first that fails.
template <class Holds>
bool every_node(const Term<>& t, const Holds& holds) {
  std::vector<const Term<>*> stack{&t};
  while (!stack.empty()) {
    const Term<>* u = stack.back();
    stack.pop_back();
    if (!holds(*u)) return false;
    for (const Term<>& a : u->args())
      stack.push_back(&a);
  }
  return true;
}
} // namespace

FSet<Signature_entry> term_signature(const Term<>& t) {
  std::vector<Signature_entry> out;
  for_each_node(t, [&out](const Term<>& u) {
    if (u.is_fun()) out.emplace_back(u.sym(), Nat(u.args().size()));
  });
  return FSet<Signature_entry>::from_list(std::move(out));
}

FSet<Signature_entry> trs_rule_signature(const Term<>& l, const Term<>& r) {
  return sup_set(term_signature(l), term_signature(r));
}

FSet<Signature_entry> trs_rule_signature(const std::pair<Term<>, Term<>>& rule) {
  return trs_rule_signature(rule.first, rule.second);
}

bool symbols_within(const Term<>& t, const FSet<Signature_entry>& sig) {
  return every_node(t, [&sig](const Term<>& u) {
    // Variables pass whatever sig holds; f with one argument fails if sig has only (f, 2).
    return !u.is_fun() || sig.contains(Signature_entry(u.sym(), Nat(u.args().size())));
  });
}

FSet<Symbol> term_vars(const Term<>& t) {
  std::vector<Symbol> out;
  for_each_node(t, [&out](const Term<>& u) {
    if (u.is_var()) out.push_back(u.var());
  });
  return FSet<Symbol>::from_list(std::move(out));
}

} // namespace quorlin::zep
