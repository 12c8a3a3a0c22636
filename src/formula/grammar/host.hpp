// The host of the generic formula grammar: the caller's computation, as far
// as the grammar reaches it.
//
// Invariants:
// - The grammar runs on the caller's parser context (input, source name,
//   position, run environment) and asks the host for one thing only, the
//   extension function, through `readEnvironment`: a parser that consumes
//   nothing, never fails and yields the function in force at the moment it
//   runs. The grammar calls it each time it tries an open property form and
//   keeps nothing from one call to the next, so a host whose answer changes
//   during a parse gives each accepted keyword the count of its own read.
// - The grammar never writes the environment and never sets the position or
//   the source name.
#pragma once

#include "platform/parsing/parser.hpp"
#include "src/formula/model/model.hpp"
#include "src/formula/notation/grammar.hpp"
#include "src/formula/notation/property.hpp"

#include <any>
#include <utility>

namespace quorlin::notation {

struct Host {
  // Yields the extension function; consumes nothing, never fails.
  EnvironmentRead readEnvironment;
};

// A host whose run environment is the extension function itself (what the
// run entries of the notation hand to the parsing layer).
Host runEnvironmentHost();
// A host whose environment read always yields f, whatever the run holds.
Host constantHost(ExtensionFunction f);
// A host whose run environment holds an E (its own state); `get`, called on
// every read, picks the extension function out of it. A run environment of
// another type is a fatal internal error.
template <class E, class Get>
Host projectingHost(Get get) {
  return Host{Parser<ExtensionFunction>::make([get = std::move(get)](parsing::Context& c) {
    const E* e = std::any_cast<E>(&c.env());
    if (e == nullptr) fatal("internal error: the parser environment has an unexpected type");
    return parsing::Reply<ExtensionFunction>::success(false, ExtensionFunction(get(*e)),
                                                      c.unknownError());
  })};
}

// The host's environment read as a parser of the grammar.
Parser<ExtensionFunction> readExtensionFunction(const Host& host);

// FExtendSig(template of p, count of p), the count read from the host each
// time the parser runs; consumes nothing, never fails. Defined for the
// properties whose keywords take no argument: UNC, CR and NFP (any other is
// a fatal internal error).
Parser<model::Formula> extendedPropertyFormula(const Host& host, Property p);

} // namespace quorlin::notation
