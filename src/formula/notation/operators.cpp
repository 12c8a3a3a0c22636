/*
 * Pairs each operator spelling list with its relation and turns the pairs into one keyword parser.
 * The table, the parser and the labelled parser are function-local statics, each made from the one
 * before it on first use, so calls may come in any order or from several threads, and callers
 * share the same values.
 */
#include "src/formula/notation/operators.hpp"

#include "src/formula/notation/tokens.hpp"

#include <string>
#include <utility>
#include <vector>

namespace quorlin::notation {

using namespace quorlin::model;

namespace {

std::vector<RelationOperatorRow> buildTable() {
  const auto& ops = spelling::relationOperators;
  const List<Trs> f{Fwd(0)};
  const List<Trs> b{Bwd(0)};
  const List<Trs> fb{Fwd(0), Bwd(0)};
  // Row 28 keeps the inverse normal-form steps exactly as the notation has
  // always read them: R2StepsNF of the inverted system.
  std::vector<RR2_rel> values{R2RootSteps(f),      R2RootStepsEq(f),   R2RootStepEq(f),
                              R2RootStep(f),       R2NonRootSteps(f),  R2NonRootStepsEq(f),
                              R2NonRootStepEq(f),  R2NonRootStep(f),   R2Steps(f),
                              R2StepsEq(f),        R2StepEq(f),        R2StepsNF(f),
                              R2Step(f),           R2ParStep(f),       R2StepsEq(fb),
                              R2Step(fb),          R2RootSteps(b),     R2RootStepsEq(b),
                              R2RootStepEq(b),     R2RootStep(b),      R2NonRootSteps(b),
                              R2NonRootStepsEq(b), R2NonRootStepEq(b), R2NonRootStep(b),
                              R2Steps(b),          R2StepsEq(b),       R2StepEq(b),
                              R2StepsNF(b),        R2ParStep(b),       R2Step(b),
                              R2Join(f),           R2Meet(f),          R2Eq};
  std::vector<RelationOperatorRow> rows;
  rows.reserve(ops.size());
  // Pairing is purely by position: index 11 joins "->!" to R2StepsNF(f), so a new row must enter
  // both lists at the same place. If values is too short, at() throws; a misplaced entry goes
  // unnoticed.
  for (std::size_t i = 0; i < ops.size(); ++i)
    rows.push_back({ops[i], values.at(i)});
  return rows;
}

} // namespace

std::span<const RelationOperatorRow> relationOperatorTable() {
  static const std::vector<RelationOperatorRow> table = buildTable();
  return table;
}

parsing::Parser<RR2_rel> relationOperator() {
  static const parsing::Parser<RR2_rel> parser = [] {
    std::vector<std::pair<SpellingList, RR2_rel>> alternatives;
    // Table order decides the match: "<->" and "<-!" must be tried before "<-", which would
    // otherwise match first and leave the rest of the operator unread.
    for (const RelationOperatorRow& row : relationOperatorTable())
      alternatives.emplace_back(row.spellings, row.value);
    return keywordChoice(std::move(alternatives));
  }();
  return parser;
}

parsing::Parser<RR2_rel> labelledRelationOperator() {
  static const parsing::Parser<RR2_rel> parser =
      parsing::label(relationOperator(), std::string(spelling::relationLabel));
  return parser;
}

} // namespace quorlin::notation
