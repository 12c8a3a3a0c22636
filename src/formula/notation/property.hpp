// The properties whose certification over open terms needs fresh constants,
// and the extension function that gives their counts.
#pragma once

#include "src/formula/model/model.hpp"

#include <functional>

namespace quorlin::notation {

// Stand-in until the readers library offers its `Property`; same
// alternatives in the same order.
enum class Property { COM, CR, WCR, SCR, UNC, UNR, NFP };

// From a property to the count of fresh constants that certifying it needs.
using ExtensionFunction = std::function<model::Int(Property)>;

} // namespace quorlin::notation
