// Internal: a uniform view of the fields of a node, so that equality, order,
// rendering and destruction can walk every type with one explicit stack.
#pragma once

#include "src/formula/model/model.hpp"

#include <cstddef>
#include <tuple>
#include <utility>

namespace quorlin::model::detail {

struct FieldRef {
  enum class Kind : std::uint8_t {
    Integer,
    PosStep,
    ExtStep,
    Equiv,
    Child,
    TrsList,
    IntList,
    FormulaList
  };
  Kind kind = Kind::Integer;
  Int value = 0;             // Integer, or the ordinal of an enumeration
  const void* ptr = nullptr; // Child: const NodePtr*; lists: the list
  const NodePtr& child() const { return *static_cast<const NodePtr*>(ptr); }
  const List<Trs>& trs() const { return *static_cast<const List<Trs>*>(ptr); }
  const List<Int>& ints() const { return *static_cast<const List<Int>*>(ptr); }
  const List<Formula>& formulas() const { return *static_cast<const List<Formula>*>(ptr); }
};

inline FieldRef fieldRef(const Int& v) { return {FieldRef::Kind::Integer, v, nullptr}; }
inline FieldRef fieldRef(const Pos_step& v) {
  return {FieldRef::Kind::PosStep, static_cast<Int>(v), nullptr};
}
inline FieldRef fieldRef(const Ext_step& v) {
  return {FieldRef::Kind::ExtStep, static_cast<Int>(v), nullptr};
}
inline FieldRef fieldRef(const Equivalence& v) {
  return {FieldRef::Kind::Equiv, static_cast<Int>(v), nullptr};
}
template <class AltT>
FieldRef fieldRef(const Handle<AltT>& h) {
  return {FieldRef::Kind::Child, 0, &h.node()};
}
inline FieldRef fieldRef(const List<Trs>& v) { return {FieldRef::Kind::TrsList, 0, &v}; }
inline FieldRef fieldRef(const List<Int>& v) { return {FieldRef::Kind::IntList, 0, &v}; }
inline FieldRef fieldRef(const List<Formula>& v) { return {FieldRef::Kind::FormulaList, 0, &v}; }

// Calls `f` with the alternative variant of node `n`.
template <class F>
decltype(auto) withAlt(const Node& n, F&& f) {
  switch (n.sort) {
  case Sort::GTT:
    return f(static_cast<const VariantNode<gtt::Alt>&>(n).alt);
  case Sort::RR2:
    return f(static_cast<const VariantNode<rr2::Alt>&>(n).alt);
  case Sort::RR1:
    return f(static_cast<const VariantNode<rr1::Alt>&>(n).alt);
  case Sort::Formula:
    return f(static_cast<const VariantNode<formula::Alt>&>(n).alt);
  case Sort::Inference:
    break;
  }
  return f(static_cast<const VariantNode<inference::Alt>&>(n).alt);
}

template <class Tuple, std::size_t... I>
FieldRef fieldAtImpl([[maybe_unused]] const Tuple& t, [[maybe_unused]] std::size_t i,
                     std::index_sequence<I...>) {
  FieldRef r;
  static_cast<void>(((I == i ? (r = fieldRef(std::get<I>(t)), true) : false) || ...));
  return r;
}

// The number of fields of node `n`'s constructor.
inline std::size_t fieldCount(const Node& n) {
  return withAlt(n, [](const auto& alt) {
    return std::visit(
        [](const auto& a) -> std::size_t {
          return std::tuple_size_v<std::decay_t<decltype(a.fields())>>;
        },
        alt);
  });
}

// Field `i` (from 0, declaration order) of node `n`; i < fieldCount(n).
inline FieldRef fieldAt(const Node& n, std::size_t i) {
  return withAlt(n, [i](const auto& alt) {
    return std::visit(
        [i](const auto& a) {
          auto t = a.fields();
          return fieldAtImpl(t, i, std::make_index_sequence<std::tuple_size_v<decltype(t)>>{});
        },
        alt);
  });
}

// The name of the constructor of node `n`, as rendered.
const char* ctorName(const Node& n);

} // namespace quorlin::model::detail
