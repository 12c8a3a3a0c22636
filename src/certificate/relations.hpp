// Relation expressions of the certificate notation: relations between ground terms (`RR2_rel`),
// sets of ground terms (`RR1_rel`) and ground-tree-transducer expressions (`GTT_rel`), with
// their leaves (rewrite-system references, step positions, step kinds, projection indices).
//
// Invariants:
// - Every relation is a keyword form over one of three constant tables; the grammatical
//   position alone decides which table applies ("union" is an RR2 or an RR1 form by where it
//   stands).
// - Lists keep input order; nothing is sorted, merged or checked against the rewrite systems.
// - The three readers are mutually recursive; each nested form counts one nesting level.
#pragma once

#include "src/certificate/tokens.hpp"

namespace quorlin::readers::cert {

// A relation between two ground terms; label "RR2 relation".
const Parser<model::RR2_rel>& rr2Rel();
// A set of ground terms; label "RR1 relation".
const Parser<model::RR1_rel>& rr1Rel();
// A ground-tree-transducer expression (only inside "gtt"); no label.
const Parser<model::GTT_rel>& gttRel();

// "e", "root", ">=", ">", "non-root" or "any"; label "Step Position".
const Parser<model::Pos_step>& posStep();
// "1", "single", ">=", "parallel", ">" or "strictparallel".
const Parser<model::Ext_step>& extStep();
// "1" or "2", stored as read.
const Parser<Int>& projIndex();
// Digits, then directly an optional "-" (right to left), then white space.
const Parser<model::Trs>& trsRef();
// "(", one or more `trsRef`, ")".
const Parser<model::List<model::Trs>>& trsList();

// The keyword tables, in trial order.
const KeywordTable<model::GTT_rel>& gttKeywords();
const KeywordTable<model::RR2_rel>& rr2Keywords();
const KeywordTable<model::RR1_rel>& rr1Keywords();

} // namespace quorlin::readers::cert
