// Names, numbers and terms of the readers in the checker's model.
//
// The readers name symbols and variables by UTF-8 text and count with signed 64-bit integers;
// the checker names them by code-point lists (`zep::Symbol`) and counts with natural numbers.
// Every function here is total: a negative number becomes 0.
//
// Term translation never recurses on the depth of a term (the term library's iterative fold),
// so rules nested as deep as the rewrite-system reader accepts translate safely.
#pragma once

#include "base/nat.hpp"
#include "checker/values/symbol.hpp"
#include "checker/values/terms.hpp"
#include "platform/terms/term.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::driver {

// A term of the term library whose names are already checker symbols.
using SymbolTerm = terms::BasicTerm<zep::Symbol, zep::Symbol>;

// A character's code point.
Nat charToInt(char32_t c);
// The code points of a name (UTF-8 text), one per character, in order.
std::vector<Nat> stringToInts(std::string_view name);
// n when n >= 0, else 0.
Nat nat_of_int(std::int64_t n);
// (code points of the name, nat_of_int arity).
zep::Signature_entry symbol2ZEPSymbol(const std::pair<std::string, std::int64_t>& entry);
// The term-library variable named by the code points of v.
SymbolTerm varOfName(const std::string& v);
// The operation applying the code points of f to an argument list.
std::function<SymbolTerm(std::vector<SymbolTerm>)> funOfName(const std::string& f);
// The checker term of the same shape.
zep::Term<> term2ZEPTerm(const SymbolTerm& t);

// Text names to checker symbols, each distinct name built once: equal names then share one
// buffer, which the checker compares in constant time.
class SymbolTable {
public:
  const zep::Symbol& operator()(const std::string& name);

private:
  std::unordered_map<std::string, zep::Symbol> symbols_;
};

// A rewrite-system term as a checker term: the fold with varOfName / funOfName followed by
// term2ZEPTerm, fused into one pass.
zep::Term<> termToZEP(const terms::Term& t, SymbolTable& names);

} // namespace quorlin::driver
