/*
 * Walks the terms down to their subterm patterns, gives each distinct pattern one rule, then adds
 * Bot rules from the signature.
 */
#include "checker/relations/gtt_named.hpp"

#include "base/fatal.hpp"
#include "checker/automata/bot_term.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

Ta_rule<Bot_term<>, Symbol> term_to_ta_rule(const Bot_term<>& p) {
  if (p.is_bot()) fatal("function term_to_ta_rule");
  return TA_rule(p.sym(), p.args(), p);
}

Ta<Bot_term<>, Symbol> pattern_automaton(const Signature& sig, const std::vector<Term<>>& terms) {
  using B = Bot_term<>;
  // Every subterm pattern but Bot, walked with an explicit stack.
  std::vector<B> pats;
  std::vector<B> stack;
  for (const Term<>& t : terms)
    stack.push_back(term_to_bot_term(t));
  while (!stack.empty()) {
    B p = std::move(stack.back());
    stack.pop_back();
    // Bot must not reach pats, since term_to_ta_rule is fatal on it; its rules come from the
    // signature below.
    if (p.is_bot()) continue;
    for (const B& a : p.args())
      stack.push_back(a);
    pats.push_back(std::move(p));
  }
  std::vector<Ta_rule<B, Symbol>> rules;
  const FSet<B> distinct = FSet<B>::from_list(std::move(pats));
  for (const B& p : distinct.elements())
    rules.push_back(term_to_ta_rule(p));
  // A binary f gives f(Bot, Bot) -> Bot; a constant gives a rule without arguments, where runs can
  // start.
  for (const auto& [f, n] : sig.elements())
    rules.push_back(TA_rule(f, std::vector<B>(n.to_size(), Bot()), Bot()));
  return TA(FSet<Ta_rule<B, Symbol>>::from_list(std::move(rules)), FSet<std::pair<B, B>>());
}

} // namespace quorlin::zep
