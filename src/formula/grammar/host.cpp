/*
 * Each host wraps one reader of the extension function, and extendedPropertyFormula passes that
 * reader on to a parser built around the chosen property's template.
 */
#include "src/formula/grammar/host.hpp"

#include "src/formula/notation/templates.hpp"

#include <string>

namespace quorlin::notation {

namespace P = quorlin::parsing;

Host runEnvironmentHost() { return Host{environmentRead()}; }

Host constantHost(ExtensionFunction f) { return Host{P::pure(std::move(f))}; }

Parser<ExtensionFunction> readExtensionFunction(const Host& host) { return host.readEnvironment; }

Parser<model::Formula> extendedPropertyFormula(const Host& host, Property p) {
  switch (p) {
  case Property::UNC:
    return openPropertyValue(host.readEnvironment, p, uncTemplate());
  case Property::CR:
    return openPropertyValue(host.readEnvironment, p, crTemplate());
  case Property::NFP:
    return openPropertyValue(host.readEnvironment, p, nfpTemplate());
  // The switch runs while the grammar is being built, so a wrong property stops here before that
  // parser reads any input.
  default:
    fatal("internal error: no open property form without arguments for " +
          std::string(readers::propertyName(p)));
  }
}

} // namespace quorlin::notation
