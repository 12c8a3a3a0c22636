// Tree automata: every operation of the first half of the library in one include.
//
// Invariants (see ta.hpp for the types): rule sets, epsilon sets and state sets are sorted,
// duplicate-free `FSet`s; the states of an automaton are those its rules and epsilon pairs
// mention; constructions that renumber give each state its position in the ascending list of the
// result's states; every search runs on an explicit stack or worklist.
#pragma once

#include "checker/automata/bot_term.hpp"
#include "checker/automata/combine.hpp"
#include "checker/automata/disjoint_union.hpp"
#include "checker/automata/lists_of_length.hpp"
#include "checker/automata/pair_automaton.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/state_pairs.hpp"
#include "checker/automata/ta.hpp"
#include "checker/automata/term_signature.hpp"
