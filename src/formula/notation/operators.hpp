// The relation operators of the formula notation: 33 rows, each a spelling
// list and a constant relation over rewrite system 0, tried in table order.
//
// Invariants: the values are built once and shared; no spelling of the table
// is a proper prefix of a spelling tried after it, so the first match is the
// longest. The operators never read the parse's environment.
#pragma once

#include "platform/parsing/parser.hpp"
#include "src/formula/model/model.hpp"
#include "src/formula/notation/spellings.hpp"

#include <span>

namespace quorlin::notation {

struct RelationOperatorRow {
  SpellingList spellings;
  model::RR2_rel value;
};

// The 33 rows in their order of trial.
std::span<const RelationOperatorRow> relationOperatorTable();

// One operator and the white space behind it; fails without consuming input
// when no spelling matches, with the items of all 99 spellings.
parsing::Parser<model::RR2_rel> relationOperator();
// The same under the label "relation", as relation atoms and relation
// expressions read it.
parsing::Parser<model::RR2_rel> labelledRelationOperator();

} // namespace quorlin::notation
