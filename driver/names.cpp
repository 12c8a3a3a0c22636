/*
 * Converts names, arities and terms from the readers into the checker's symbols, numbers and
 * terms. Names become symbols by UTF-8 decoding, and terms are rebuilt by a fold that hands each
 * function its already converted arguments. termToZEP also goes through a SymbolTable, so a name
 * that recurs is decoded once per table.
 */
#include "driver/names.hpp"

namespace quorlin::driver {

Nat charToInt(char32_t c) { return Nat(static_cast<std::uint32_t>(c)); }

namespace {
// The readers hand over valid UTF-8 (their input was decoded strictly), so the symbol's own
// decoder yields one code point per character.
zep::Symbol symbolOf(std::string_view name) { return zep::Symbol::from_utf8(name); }
} // namespace

std::vector<Nat> stringToInts(std::string_view name) {
  std::vector<Nat> out;
  for (char32_t c : symbolOf(name).code_points())
    out.push_back(charToInt(c));
  return out;
}

// A negative n gives the same value as a default Nat instead of being converted.
Nat nat_of_int(std::int64_t n) { return n < 0 ? Nat() : Nat(n); }

zep::Signature_entry symbol2ZEPSymbol(const std::pair<std::string, std::int64_t>& entry) {
  return {symbolOf(entry.first), nat_of_int(entry.second)};
}

SymbolTerm varOfName(const std::string& v) { return SymbolTerm::Var(symbolOf(v)); }

std::function<SymbolTerm(std::vector<SymbolTerm>)> funOfName(const std::string& f) {
  // The symbol is decoded once here and captured by value, so the returned function does not need
  // f to stay alive.
  return [sym = symbolOf(f)](std::vector<SymbolTerm> args) {
    return SymbolTerm::Fun(sym, std::move(args));
  };
}

zep::Term<> term2ZEPTerm(const SymbolTerm& t) {
  return terms::fold(
      t, [](const zep::Symbol& v) { return zep::Var(v); },
      [](const zep::Symbol& f, std::vector<zep::Term<>> args) {
        return zep::Fun(f, std::move(args));
      });
}

const zep::Symbol& SymbolTable::operator()(const std::string& name) {
  auto it = symbols_.find(name);
  if (it == symbols_.end()) it = symbols_.emplace(name, symbolOf(name)).first;
  return it->second;
}

zep::Term<> termToZEP(const terms::Term& t, SymbolTable& names) {
  return terms::fold(
      t, [&names](const std::string& v) { return zep::Var(names(v)); },
      [&names](const std::string& f, std::vector<zep::Term<>> args) {
        return zep::Fun(names(f), std::move(args));
      });
}

} // namespace quorlin::driver
