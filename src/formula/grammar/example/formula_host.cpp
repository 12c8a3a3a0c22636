// formula_host: a small host of the generic formula grammar.
//
// It reads a file of statements (or standard input for "-"):
//
//   count PROPERTY NUMBER ;        from here on, PROPERTY gets NUMBER fresh constants
//   formula [{ NAMES }] FORMULA ;  reads FORMULA with NAMES bound, prints its value
//
// PROPERTY is one of COM, CR, WCR, SCR, UNC, UNR, NFP (every count starts at 2). The
// formulas are read by `formula` inside this host's own grammar, at their place in the
// file, so errors name the file and its line and column. The host keeps its counts in
// its run environment; the grammar reads them each time it tries an open property form,
// so a "count" statement changes the counts of the formulas after it. With -e TEXT the
// program reads TEXT alone with `qelmFormula` under the source name "<formula>".
//
// Output: one line "LINE: VALUE" per formula; a parse error is written to standard error
// and the exit status is 1.
#include "src/formula/grammar/generic.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/formula/notation/tokens.hpp"

#include <array>
#include <cstddef>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace P = quorlin::parsing;
namespace N = quorlin::notation;
using quorlin::model::Formula;
using quorlin::model::Int;
using quorlin::readers::Property;

// The host's own state: the current count of every property.
struct Counts {
  std::array<Int, std::size(quorlin::readers::allProperties)> of{2, 2, 2, 2, 2, 2, 2};
};
using Environment = std::shared_ptr<Counts>;

N::Host host() {
  return N::projectingHost<Environment>([](const Environment& e) {
    return [counts = e->of](Property p) { return counts[static_cast<std::size_t>(p)]; };
  });
}

constexpr std::string_view countWord[] = {"count"};
constexpr std::string_view formulaWord[] = {"formula"};
constexpr std::string_view semicolon[] = {";"};
constexpr std::string_view openBrace[] = {"{"};
constexpr std::string_view closeBrace[] = {"}"};

P::Parser<P::Unit> tok(const std::string_view* s) {
  return N::spellingToken(N::SpellingList(s, 1));
}

// "count" PROPERTY NUMBER ";": sets the count in the run's environment.
P::Parser<std::optional<std::string>> countStatement() {
  return P::sequence<std::optional<std::string>>(
      [kw = tok(countWord), pos = P::getPosition(), name = N::identifierToken(),
       number = N::numberToken(), end = tok(semicolon),
       env = P::askEnv<Environment>()](P::Seq& s) -> std::optional<std::optional<std::string>> {
        if (!s(kw)) return std::nullopt;
        std::optional<P::SourcePos> at = s(pos);
        std::optional<N::Name> n = s(name);
        if (!at || !n) return std::nullopt;
        std::optional<Property> property;
        for (Property p : quorlin::readers::allProperties)
          if (P::encodeUtf8(*n) == quorlin::readers::propertyName(p)) property = p;
        if (!property) {
          s(P::failAt<P::Unit>(*at, P::MessageKind::Plain,
                               "unknown property " + P::encodeUtf8(*n)));
          return std::nullopt;
        }
        std::optional<Int> count = s(number);
        std::optional<Environment> e = s(env);
        if (!count || !e || !s(end)) return std::nullopt;
        (*e)->of[static_cast<std::size_t>(*property)] = *count;
        return std::optional<std::string>();
      });
}

// "formula" ["{" names "}"] FORMULA ";": the value, rendered, after its line number. The
// grammar for the names is built when the names are known, during the run.
P::Parser<std::optional<std::string>> formulaStatement() {
  P::Parser<std::vector<N::Name>> names = P::option(
      std::vector<N::Name>{}, P::between(tok(openBrace), tok(closeBrace), N::identifierList()));
  return P::sequence<std::optional<std::string>>(
      [kw = tok(formulaWord), names, pos = P::getPosition(),
       end = tok(semicolon)](P::Seq& s) -> std::optional<std::optional<std::string>> {
        if (!s(kw)) return std::nullopt;
        std::optional<std::vector<N::Name>> bound = s(names);
        std::optional<P::SourcePos> at = s(pos);
        if (!bound || !at) return std::nullopt;
        // The notation lists bound names innermost first; here the last one written is
        // the innermost, as in a quantifier.
        std::vector<N::Name> innermostFirst(bound->rbegin(), bound->rend());
        std::optional<Formula> f = s(N::formula(host(), std::move(innermostFirst)));
        if (!f || !s(end)) return std::nullopt;
        return std::optional<std::string>(std::to_string(at->line) + ": " +
                                          quorlin::model::render(*f));
      });
}

P::Parser<std::vector<std::optional<std::string>>> statements() {
  return N::skipWhiteSpace() >> P::many(countStatement() | formulaStatement()) << N::endOfInput();
}

int runFile(const std::string& path) {
  std::string bytes = path == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {})
                                  : P::readTextFile(path);
  P::Input input = P::decodeInput(path == "-" ? "<stdin>" : path, bytes);
  P::Result<std::vector<std::optional<std::string>>> r =
      P::runParser(statements(), input, std::any(std::make_shared<Counts>()),
                   P::RunOptions{N::formulaNestingLimit});
  if (!r) {
    std::cerr << P::renderParseError(r.error()) << "\n";
    return 1;
  }
  for (const std::optional<std::string>& line : r.value())
    if (line) std::cout << *line << "\n";
  return 0;
}

int runText(const std::string& text) {
  P::Input input = P::decodeInput(std::string(N::sourceName), text);
  P::Result<Formula> r =
      P::runParser(N::qelmFormula(host()), input, std::any(std::make_shared<Counts>()),
                   P::RunOptions{N::formulaNestingLimit});
  if (!r) {
    std::cerr << P::renderParseError(r.error()) << "\n";
    return 1;
  }
  std::cout << quorlin::model::render(r.value()) << "\n";
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return quorlin::run_guarded(std::cerr, "formula_host", [&]() -> int {
    if (args.size() == 1) return runFile(args[0]);
    if (args.size() == 2 && args[0] == "-e") return runText(args[1]);
    std::cout << "Usage: formula_host FILE | formula_host -e FORMULA\n";
    return 1;
  });
}
