/*
 * Counting runs in two stages: the rules are first reduced to four flags, then a fixed cascade
 * turns those flags and the property into a count. Both `neededExtension` overloads go through the
 * same stages and so agree for equal rules. The one returning a function captures the flags by
 * value, so it stays valid after the rule list is gone.
 */
#include "src/util/open_terms.hpp"

#include <ostream>

namespace quorlin::readers {

std::string_view propertyName(Property p) {
  switch (p) {
  case Property::COM:
    return "COM";
  case Property::CR:
    return "CR";
  case Property::WCR:
    return "WCR";
  case Property::SCR:
    return "SCR";
  case Property::UNC:
    return "UNC";
  case Property::UNR:
    return "UNR";
  case Property::NFP:
    return "NFP";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

std::ostream& operator<<(std::ostream& out, Property p) { return out << propertyName(p); }

bool isMonadic(const std::vector<terms::Rule>& rules) {
  for (const terms::Rule& r : rules)
    for (const terms::Term* side : {&r.lhs, &r.rhs})
      for (const auto& [symbol, arity] : terms::funsWithArity(*side))
        if (arity > 1) return false;
  return true;
}

bool isVarSep(const std::vector<terms::Rule>& rules) {
  for (const terms::Rule& r : rules)
    if (!terms::disjoint(terms::varSet(r.lhs), terms::varSet(r.rhs))) return false;
  return true;
}

namespace {

// The shape of a rule list that decides every count.
struct Shape {
  // The flags start true and can only be cleared, so an empty rule list counts as ground and needs
  // 0.
  bool ground = true;
  bool leftLinear = true;
  bool rightGround = true;
  bool monadic = true;
};

Shape shapeOf(const std::vector<terms::Rule>& rules) {
  Shape s;
  for (const terms::Rule& r : rules) {
    bool rhsGround = terms::isGround(r.rhs);
    s.ground = s.ground && terms::isGround(r.lhs) && rhsGround;
    s.rightGround = s.rightGround && rhsGround;
    s.leftLinear = s.leftLinear && terms::isLinear(r.lhs);
  }
  s.monadic = isMonadic(rules);
  return s;
}

// The least count among the rows whose condition holds.
std::int64_t countFor(const Shape& s, Property p) {
  // Groundness comes first because ground rules need not be monadic: f(a, b) -> a gets 0 here, not
  // 1 or 2 below.
  if (s.ground) return 0;
  if (s.leftLinear && s.rightGround && s.monadic) return 0;
  // For example f(x, a) -> b, with x a variable, gives 2 for UNC and 1 for the rest.
  if (s.leftLinear && s.rightGround) return p == Property::UNC ? 2 : 1;
  return 2;
}

} // namespace

std::int64_t neededExtension(const std::vector<terms::Rule>& rules, Property p) {
  return countFor(shapeOf(rules), p);
}

ExtensionFunction neededExtension(const std::vector<terms::Rule>& rules) {
  return [shape = shapeOf(rules)](Property p) { return countFor(shape, p); };
}

} // namespace quorlin::readers
