// How many fresh constants certifying a property over open terms needs, and two structural
// tests of rule lists.
//
// The checker decides properties on ground terms; for open terms it decides them over the
// signature extended by fresh constants. The count depends on the property and on the shape
// of the rules (ground; left-linear, right-ground and monadic; left-linear and right-ground).
// Every function here is pure and total: the empty rule list included.
#pragma once

#include "platform/terms/term.hpp"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace quorlin::readers {

// The properties whose certification over open terms needs fresh constants, in their order.
enum class Property : std::uint8_t { COM, CR, WCR, SCR, UNC, UNR, NFP };

inline constexpr Property allProperties[] = {Property::COM, Property::CR,  Property::WCR,
                                             Property::SCR, Property::UNC, Property::UNR,
                                             Property::NFP};

// The text form: the alternative's name ("COM", "CR", ...).
std::string_view propertyName(Property p);
std::ostream& operator<<(std::ostream& out, Property p);

// A function from a property to its count of fresh constants.
using ExtensionFunction = std::function<std::int64_t(Property)>;

// Every function-symbol occurrence, on either side of any rule, has at most one argument.
bool isMonadic(const std::vector<terms::Rule>& rules);

// In every rule the variables of the left side and those of the right side are disjoint.
bool isVarSep(const std::vector<terms::Rule>& rules);

// The number of fresh constants (0, 1 or 2) that the property needs for the rules.
std::int64_t neededExtension(const std::vector<terms::Rule>& rules, Property p);

// The same with the rules fixed: the extension function handed to the formula reader. The
// shape tests run once, here; the function keeps only their outcome.
ExtensionFunction neededExtension(const std::vector<terms::Rule>& rules);

} // namespace quorlin::readers
