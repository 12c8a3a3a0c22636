/*
 * Turns formula text into a parser input, runs a freshly built grammar over it and hands back the
 * result. The overloads differ only in how text arrives: bytes go through a decoder, code points
 * are moved in, and both then meet in one helper per top level. The extension function travels
 * beside the input as the run's environment.
 */
#include "src/formula/notation/notation.hpp"

#include <any>
#include <utility>

namespace quorlin::notation {

namespace P = quorlin::parsing;

namespace {

P::Input formulaInput(std::string_view text) {
  return P::decodeInput(std::string(sourceName), text);
}

P::Input formulaInput(std::u32string text) {
  return P::makeInput(std::string(sourceName), std::move(text));
}

template <class T>
P::Result<T> run(const Parser<T>& p, const P::Input& input, const ExtensionFunction& ext) {
  // std::any keeps a copy under the exact type ExtensionFunction, so whatever reads the
  // environment must ask for that same type.
  return P::runParser(p, input, std::any(ext), P::RunOptions{formulaNestingLimit});
}

P::Result<CertifiableResult> certifiable(const ExtensionFunction& ext, const P::Input& input) {
  Grammar g(environmentRead());
  // Both operators group to the left, so the formula's value is the result, and text left over
  // after it makes the parse fail.
  return run(skipWhiteSpace() >> g.certifiableFormula() << endOfInput(), input, ext);
}

P::Result<Formula> plain(const ExtensionFunction& ext, const P::Input& input) {
  Grammar g(environmentRead());
  return run(g.qelmFormula(), input, ext);
}

} // namespace

ExtensionFunction defaultExtensionFunction() {
  return [](Property) -> Int { return 2; };
}

P::Result<CertifiableResult> parseCertifiableFormula(const ExtensionFunction& ext,
                                                     std::string_view text) {
  return certifiable(ext, formulaInput(text));
}
P::Result<CertifiableResult> parseCertifiableFormula(const ExtensionFunction& ext,
                                                     std::u32string text) {
  return certifiable(ext, formulaInput(std::move(text)));
}

P::Result<Formula> parseFormula(const ExtensionFunction& ext, std::string_view text) {
  return plain(ext, formulaInput(text));
}
P::Result<Formula> parseFormula(const ExtensionFunction& ext, std::u32string text) {
  return plain(ext, formulaInput(std::move(text)));
}

P::Result<Formula> parseFormulaPrime(std::string_view text) {
  return parseFormula(defaultExtensionFunction(), text);
}
P::Result<Formula> parseFormulaPrime(std::u32string text) {
  return parseFormula(defaultExtensionFunction(), std::move(text));
}

} // namespace quorlin::notation
