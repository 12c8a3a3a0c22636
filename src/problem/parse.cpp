#include "src/problem/parse.hpp"

#include "base/fatal.hpp"
#include "platform/terms/reader.hpp"
#include "src/util/numbers.hpp"

#include <memory>
#include <string_view>
#include <unordered_set>

namespace quorlin::readers {

namespace trs {

namespace P = quorlin::parsing;
using P::Context;
using P::Error;
using P::Reply;

namespace {

using P::detail::foundHere;

// The longest run of identifier characters, at least one; the run "->" is no identifier and
// fails without consuming input and without a message. On success the error is that of the
// character test that ended the run.
Parser<std::string> identWord() {
  return Parser<std::string>::make([](Context& c) -> Reply<std::string> {
    if (c.atEnd() || !isIdentChar(c.peek()))
      return Reply<std::string>::failure(false, c.errorHere(foundHere(c)));
    P::State start = c.state;
    const char* begin = c.bytes() + c.state.offset;
    while (!c.atEnd() && isIdentChar(c.peek()))
      P::advance(c.state, c.peek());
    std::string_view word(begin, c.state.offset - start.offset);
    if (word == "->") {
      c.state = start;
      return Reply<std::string>::failure(false, c.unknownError());
    }
    return Reply<std::string>::success(true, std::string(word), c.errorHere(foundHere(c)));
  });
}

// The longest run of ASCII digits, at least one, as a signed 64-bit value; a value beyond the
// range stops the parse with an error at its first digit.
Parser<std::int64_t> digits() {
  return Parser<std::int64_t>::make([](Context& c) -> Reply<std::int64_t> {
    if (c.atEnd() || !P::isDigitChar(c.peek()))
      return Reply<std::int64_t>::failure(false, c.errorHere(foundHere(c)));
    const P::State start = c.state;
    while (!c.atEnd() && P::isDigitChar(c.peek()))
      P::advance(c.state, c.peek());
    const std::string_view run(c.bytes() + start.offset, c.state.offset - start.offset);
    const std::optional<std::int64_t> value = decimalValue(run);
    if (!value)
      throw P::ParseAbort{P::SourcePos{c.sourceName(), start.line, start.column},
                          numberTooLargeMessage(run)};
    return Reply<std::int64_t>::success(true, *value, c.errorHere(foundHere(c)));
  });
}

// The error where the text of a comment stops (at ")" or at the end of input): a group was
// tried ("(" expected) and so was a run of other characters.
Error commentStop(const Context& c) {
  static const auto open = P::detail::shareText(P::quoteString(U"("));
  return P::mergeError(P::detail::expectedHere(c, open), c.errorHere(foundHere(c)));
}

// Skips white space; answers whether it skipped any.
bool skipSpace(Context& c) {
  bool any = false;
  while (!c.atEnd() && P::isSpaceChar(c.peek())) {
    P::advance(c.state, c.peek());
    any = true;
  }
  return any;
}

struct NameHash {
  std::size_t operator()(const std::string& s) const noexcept {
    return std::hash<std::string>{}(s);
  }
  std::size_t operator()(const ArityDecl& d) const noexcept {
    return std::hash<std::string>{}(d.first) * 31 + std::hash<std::int64_t>{}(d.second);
  }
};

// The first occurrence of each value, in order (hashing: no pairwise comparison).
template <class T>
std::vector<T> dedup(const std::vector<T>& xs) {
  std::vector<T> out;
  std::unordered_set<T, NameHash> seen;
  for (const T& x : xs)
    if (seen.insert(x).second) out.push_back(x);
  return out;
}

struct Located {
  ArityDecl decl;
  P::SourcePos numberAt;
};

Parser<Located> arityDeclLocated() {
  Parser<Unit> open = openParen();
  Parser<Unit> close = closeParen();
  Parser<std::string> symbol = ident();
  Parser<P::SourcePos> here = P::getPosition();
  Parser<std::int64_t> n = number();
  return P::sequence<Located>([=](P::Seq& s) -> std::optional<Located> {
    if (!s(open)) return std::nullopt;
    std::optional<std::string> f = s(symbol);
    if (!f) return std::nullopt;
    std::optional<P::SourcePos> at = s(here);
    std::optional<std::int64_t> k = s(n);
    if (!k || !s(close)) return std::nullopt;
    return Located{{std::move(*f), *k}, std::move(*at)};
  });
}

Parser<std::vector<Located>> plainSigSectionLocated() {
  return P::try_(section("SIG", P::many(arityDeclLocated())));
}

terms::Rule ruleOf(terms::Term l, terms::Term r) { return terms::Rule{std::move(l), std::move(r)}; }

// Names seen so far, as views of strings that outlive the set (the rules' own names).
struct ArityKey {
  std::string_view name;
  std::size_t arity;
  bool operator==(const ArityKey&) const = default;
};
struct ArityKeyHash {
  std::size_t operator()(const ArityKey& k) const noexcept {
    return std::hash<std::string_view>{}(k.name) * 31 + std::hash<std::size_t>{}(k.arity);
  }
};

// The fields of a plain rewrite system. Symbols and (symbol, arity) occurrences are kept at
// their first occurrence, in the order the rules show them; the names are looked up as views
// of the rules' own strings, so no occurrence is copied before it is known to be new.
Problem plainProblem(std::vector<std::string> vars, const std::optional<std::vector<Located>>& sig,
                     std::vector<terms::Rule> rules) {
  Problem p;
  p.sorts = {"0"};
  std::unordered_set<std::string_view> seenSymbols;
  std::unordered_set<ArityKey, ArityKeyHash> seenOccurrences;
  std::vector<ArityDecl> occurrences;
  for (const terms::Rule& r : rules) {
    for (const terms::Term* side : {&r.lhs, &r.rhs}) {
      terms::forEachPreOrder(*side, [&](const terms::Term& t) {
        if (!t.isFun()) return;
        const std::string& f = t.symbol();
        if (seenSymbols.insert(f).second) p.symbols.push_back(f);
        if (!sig && seenOccurrences.insert(ArityKey{f, t.args().size()}).second)
          occurrences.emplace_back(f, static_cast<std::int64_t>(t.args().size()));
      });
    }
  }
  p.vars = std::move(vars);
  std::vector<ArityDecl> decls;
  if (sig) {
    for (const Located& l : *sig)
      decls.push_back(l.decl);
    decls = dedup(decls);
  } else {
    decls = std::move(occurrences);
  }
  // Triples with the sort "0" are equal exactly when their symbols and arities are.
  p.signature.reserve(decls.size());
  for (const ArityDecl& d : decls)
    p.signature.push_back(plainSigTriple(d));
  p.rules = std::move(rules);
  return p;
}

// The fields of a many-sorted rewrite system.
Problem sortedProblem(std::vector<SortDecl> sig, std::vector<terms::Rule> rules) {
  Problem p;
  std::vector<std::string> sorts;
  std::vector<std::string> symbols;
  for (const auto& [f, args, result] : sig) {
    sorts.push_back(result);
    sorts.insert(sorts.end(), args.begin(), args.end());
    symbols.push_back(f);
  }
  std::vector<std::string> vars;
  std::unordered_set<std::string_view> seenVars;
  for (const terms::Rule& r : rules) {
    for (const terms::Term* side : {&r.lhs, &r.rhs}) {
      terms::forEachPreOrder(*side, [&](const terms::Term& t) {
        if (t.isVar() && seenVars.insert(t.var()).second) vars.push_back(t.var());
      });
    }
  }
  p.sorts = dedup(sorts);
  p.symbols = dedup(symbols);
  p.vars = std::move(vars);
  p.signature = std::move(sig);
  p.rules = std::move(rules);
  return p;
}

using NameSet = std::shared_ptr<const std::unordered_set<std::string>>;

NameSet nameSet(const std::vector<std::string>& names) {
  return std::make_shared<const std::unordered_set<std::string>>(names.begin(), names.end());
}

} // namespace

bool isIdentChar(char32_t c) { return !P::isSpaceChar(c) && c != U'(' && c != U')' && c != U','; }

Parser<Unit> whiteSpace() { return P::spaces(); }
Parser<Unit> openParen() { return P::skip(P::char_(U'(')) << whiteSpace(); }
Parser<Unit> closeParen() { return P::skip(P::char_(U')')) << whiteSpace(); }
Parser<std::string> ident() { return identWord() << whiteSpace(); }

Parser<std::string> identWith(std::function<bool(const std::string&)> test) {
  Parser<std::string> word = ident();
  return P::sequence<std::string>([word, test](P::Seq& s) -> std::optional<std::string> {
    std::optional<std::string> w = s(word);
    if (!w || !test(*w)) return std::nullopt; // a rejected word fails after consuming it
    return w;
  });
}

Parser<std::int64_t> number() { return digits() << whiteSpace(); }
Parser<Unit> keyword(std::string_view word) { return P::literal(word); }
Parser<Unit> arrow() { return keyword("->") >> whiteSpace(); }

Parser<std::vector<std::string>> varSection() { return section("VAR", P::many(ident())); }

Parser<ArityDecl> arityDecl() {
  return P::map(arityDeclLocated(), [](Located&& l) { return std::move(l.decl); });
}

Parser<std::vector<ArityDecl>> plainSigSection() {
  return P::map(plainSigSectionLocated(), [](std::vector<Located>&& ls) {
    std::vector<ArityDecl> out;
    for (Located& l : ls)
      out.push_back(std::move(l.decl));
    return out;
  });
}

Parser<SortDecl> sortDecl() {
  Parser<Unit> open = openParen();
  Parser<Unit> close = closeParen();
  Parser<std::string> name = ident();
  Parser<std::vector<std::string>> args = P::many(ident());
  Parser<Unit> to = arrow();
  return P::sequence<SortDecl>([=](P::Seq& s) -> std::optional<SortDecl> {
    if (!s(open)) return std::nullopt;
    std::optional<std::string> f = s(name);
    if (!f) return std::nullopt;
    std::optional<std::vector<std::string>> as = s(args);
    if (!as || !s(to)) return std::nullopt;
    std::optional<std::string> result = s(name);
    if (!result || !s(close)) return std::nullopt;
    return SortDecl{std::move(*f), std::move(*as), std::move(*result)};
  });
}

Parser<std::vector<SortDecl>> sortSigSection() { return section("SIG", P::many(sortDecl())); }

// Pieces, as often as possible: a group "(" white space, comment, ")" white space (tried
// first), or a run of characters other than "(" and ")". Open groups are kept on a stack of
// their own; the errors are those of the recursive grammar.
Parser<Unit> comment() {
  return Parser<Unit>::make([](Context& c) -> Reply<Unit> {
    constexpr std::uint8_t spaceAfterOpen = 1;
    constexpr std::uint8_t innerConsumed = 2;
    std::vector<std::uint8_t> open;
    bool consumed = false;
    for (;;) {
      if (c.atEnd() || c.peek() == U')') {
        if (open.empty()) return Reply<Unit>::success(consumed, Unit{}, commentStop(c));
        if (!c.atEnd()) {
          P::advance(c.state, U')');
          skipSpace(c);
          open.pop_back();
          continue;
        }
        // The end of input inside a group: its ")" is missing.
        static const auto close = P::detail::shareText(P::quoteString(U")"));
        static const auto space = P::detail::shareText("space");
        static const auto whiteSpaceLabel = P::detail::shareText("white space");
        const std::uint8_t frame = open.back();
        Error stop = commentStop(c);
        Error pending = stop;
        if (!(frame & innerConsumed)) {
          Error afterOpen =
              P::detail::expectedHere(c, (frame & spaceAfterOpen) ? space : whiteSpaceLabel);
          pending = P::mergeSeq(afterOpen, stop);
        }
        return Reply<Unit>::failure(true, P::mergeSeq(pending, P::detail::expectedHere(c, close)));
      }
      if (open.empty())
        consumed = true;
      else
        open.back() |= innerConsumed;
      if (c.peek() == U'(') {
        P::advance(c.state, U'(');
        open.push_back(skipSpace(c) ? spaceAfterOpen : 0);
        continue;
      }
      while (!c.atEnd() && c.peek() != U'(' && c.peek() != U')')
        P::advance(c.state, c.peek());
    }
  });
}

Parser<Unit> commentSection() { return section("COMMENT", comment()); }
Parser<Unit> commentSectionBacktracking() { return P::try_(commentSection()); }

Parser<Unit> problemHeader() { return section("PROBLEM", keyword("COMMUTATION") >> whiteSpace()); }

SortDecl plainSigTriple(const ArityDecl& decl) {
  std::size_t n = decl.second > 0 ? static_cast<std::size_t>(decl.second) : 0;
  return SortDecl{decl.first, std::vector<std::string>(n, "0"), "0"};
}

Parser<std::vector<terms::Rule>> rulesSection(Parser<std::string> symbol,
                                              Parser<std::string> variable) {
  Parser<terms::Term> term = terms::termReader(std::move(symbol), std::move(variable));
  Parser<Unit> to = arrow();
  Parser<terms::Rule> rule = P::sequence<terms::Rule>([=](P::Seq& s) -> std::optional<terms::Rule> {
    std::optional<terms::Term> l = s(term);
    if (!l || !s(to)) return std::nullopt;
    std::optional<terms::Term> r = s(term);
    if (!r) return std::nullopt;
    return ruleOf(std::move(*l), std::move(*r));
  });
  return section("RULES", P::many(rule));
}

Parser<Problem> trsProb() {
  Parser<std::vector<std::string>> vars =
      P::option(std::vector<std::string>{}, P::try_(varSection()));
  Parser<std::optional<std::vector<Located>>> sig = P::optionMaybe(plainSigSectionLocated());
  Parser<Unit> comment = P::optional(commentSectionBacktracking());
  return P::sequence<Problem>([=](P::Seq& s) -> std::optional<Problem> {
    std::optional<std::vector<std::string>> vs = s(vars);
    if (!vs) return std::nullopt;
    std::optional<std::optional<std::vector<Located>>> decls = s(sig);
    if (!decls) return std::nullopt;
    if (*decls) {
      // Each arity n becomes n argument sorts: a runaway total is refused, not allocated.
      std::int64_t total = 0;
      for (const Located& l : **decls) {
        if (l.decl.second <= maxSignatureArity) total += l.decl.second;
        if (l.decl.second > maxSignatureArity || total > maxSignatureArity) {
          s(P::abortAt<Unit>(l.numberAt, "signature too large: its arities add up to more than " +
                                             std::to_string(maxSignatureArity)));
        }
      }
    }
    NameSet declared = nameSet(*vs);
    std::optional<std::vector<terms::Rule>> rules = s(rulesSection(
        ident(), identWith([declared](const std::string& w) { return declared->count(w) > 0; })));
    if (!rules || !s(comment)) return std::nullopt;
    return plainProblem(std::move(*vs), *decls, std::move(*rules));
  });
}

Parser<Problem> mstrsProb() {
  Parser<std::vector<SortDecl>> sig = sortSigSection();
  Parser<Unit> comment = P::optional(commentSection());
  return P::sequence<Problem>([=](P::Seq& s) -> std::optional<Problem> {
    std::optional<std::vector<SortDecl>> decls = s(sig);
    if (!decls) return std::nullopt;
    std::vector<std::string> symbols;
    for (const SortDecl& d : *decls)
      symbols.push_back(std::get<0>(d));
    NameSet declared = nameSet(symbols);
    std::optional<std::vector<terms::Rule>> rules = s(rulesSection(
        ident(), identWith([declared](const std::string& w) { return declared->count(w) == 0; })));
    if (!rules || !s(comment)) return std::nullopt;
    return sortedProblem(std::move(*decls), std::move(*rules));
  });
}

Parser<std::vector<Problem>> commutationProb() {
  Parser<Unit> header = problemHeader();
  Parser<Unit> comment = P::optional(commentSectionBacktracking());
  Parser<Problem> one = trsProb();
  return P::sequence<std::vector<Problem>>([=](P::Seq& s) -> std::optional<std::vector<Problem>> {
    if (!s(header) || !s(comment)) return std::nullopt;
    std::optional<Problem> first = s(one);
    if (!first) return std::nullopt;
    std::optional<Problem> second = s(one);
    if (!second) return std::nullopt;
    std::vector<Problem> both;
    both.push_back(std::move(*first));
    both.push_back(std::move(*second));
    return both;
  });
}

Parser<std::vector<Problem>> anyProb() {
  auto single = [](Problem&& p) {
    std::vector<Problem> out;
    out.push_back(std::move(p));
    return out;
  };
  return P::try_(commutationProb()) | P::try_(P::map(mstrsProb(), single)) |
         P::map(trsProb(), single);
}

Parser<std::vector<Problem>> problemFile() { return whiteSpace() >> anyProb() << P::eof(); }

} // namespace trs

namespace {

std::vector<Problem> parseInput(const parsing::Input& input) {
  // Most files are in the plain form: read directly, the grammar only for the rest.
  if (std::optional<Problem> p = trs::readPlainFast(*input.text)) {
    std::vector<Problem> one;
    one.push_back(std::move(*p));
    return one;
  }
  parsing::Result<std::vector<Problem>> r = parsing::runParser(trs::problemFile(), input);
  if (!r) fatal(parsing::renderParseError(r.error()));
  return std::move(r).value();
}

} // namespace

std::vector<Problem> parseProblemText(const std::string& sourceName, std::u32string text) {
  return parseInput(parsing::makeInput(sourceName, std::move(text)));
}

std::vector<Problem> parseProblemFile(const std::string& path) {
  return parseInput(parsing::readInputFile(path));
}

} // namespace quorlin::readers
