// The properties whose certification over open terms needs fresh constants,
// and the extension function that gives their counts: the readers' types,
// under the names the notation uses.
#pragma once

#include "src/util/open_terms.hpp"

namespace quorlin::notation {

using readers::Property;
// From a property to the count of fresh constants that certifying it needs.
using readers::ExtensionFunction;

} // namespace quorlin::notation
