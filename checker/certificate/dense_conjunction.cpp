// The dense replay's conjunctions: the conjuncts a conjunction takes over from its premises, the
// planned conjunction, and its emptiness found by eliminating tracks first.
#include "checker/certificate/dense_conjunction.hpp"
#include "checker/certificate/dense_conjunction_hooks.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/witness.hpp"
#include "checker/certificate/conjunction_search.hpp"
#include "checker/certificate/constant_pairs.hpp"
#include "checker/certificate/dense_projection.hpp"
#include "checker/certificate/dense_relations.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace quorlin::zep {

namespace {

// At most this many conjuncts are taken over from premises that are conjunctions themselves: a
// long chain of nested conjunctions copies bounded lists.
constexpr std::size_t kMaxConjuncts = 64;

// The conjuncts of a conjunction: each premise, or the conjuncts of a premise that is a dense
// conjunction not built yet (that premise is then built only if some step reads it itself), once
// each, in their first order.
std::vector<Record> conjuncts_of(const Premise_steps& ps) {
  std::vector<Record> out;
  std::unordered_set<const Tracked_reg*> seen;
  auto add = [&](const Record& t) {
    if (seen.insert(t.get()).second) out.push_back(t);
  };
  for (const Step_result* p : ps) {
    const Record& t = p->tracked;
    if (!t->conjuncts.empty() && !t->reg->is_built() &&
        out.size() + t->conjuncts.size() <= kMaxConjuncts) {
      stats::Scope("replay.iand.flatten"); // counted in statistics builds
      for (const auto& c : t->conjuncts)
        add(c);
    } else
      add(t);
  }
  return out;
}

// How a conjunction's conjuncts mention one track: the positive ones (by index, the first two)
// and whether a subtracted one does.
struct Mention {
  Nat track;
  std::size_t count = 0;
  std::size_t first = 0, second = 0;
  bool subtracted = false;
};

std::vector<Mention> mentions(const std::vector<Record>& pos, const std::vector<Record>& neg) {
  std::vector<Mention> out;
  auto at = [&out](const Nat& x) -> Mention& {
    for (Mention& m : out)
      if (m.track == x) return m;
    out.push_back(Mention{x});
    return out.back();
  };
  for (std::size_t i = 0; i < pos.size(); ++i)
    for (const Nat& x : pos[i]->track_vars) {
      Mention& m = at(x);
      (m.count == 0 ? m.first : m.second) = i;
      ++m.count;
    }
  for (const Record& t : neg)
    for (const Nat& x : t->track_vars)
      at(x).subtracted = true;
  return out;
}

bool built_language_empty(const Dense_env& env, const Tracked_reg& t) {
  return dense::empty(t.reg->get_dense(env.symbols(), track_count(t)));
}

// The ascending union of the conjuncts' tracks.
std::vector<Nat> tracks_of(const std::vector<Record>& rs) {
  std::vector<Nat> out;
  for (const Record& r : rs)
    out.insert(out.end(), r->track_vars.begin(), r->track_vars.end());
  std::sort(out.begin(), out.end(), LessBy<Nat>{});
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Conjuncts in parts that share no track: per part, its positive and its subtracted conjuncts.
using Parts = std::vector<std::pair<std::vector<Record>, std::vector<Record>>>;

#ifndef NDEBUG
// A plan that drops, repeats or misfiles a conjunct answers for another conjunction: debug and
// sanitizer builds stop at once where one is made.
[[noreturn]] void plan_fault(const char* what) {
  std::fprintf(stderr, "quorlin: conjunction plan fault: %s\n", what);
  std::abort();
}

std::vector<const Tracked_reg*> identities(const std::vector<Record>& rs) {
  std::vector<const Tracked_reg*> out;
  for (const Record& r : rs)
    out.push_back(r.get());
  std::sort(out.begin(), out.end());
  return out;
}

bool tracks_within(const std::vector<Nat>& sub, const std::vector<Record>& rs) {
  return covers(tracks_of(rs), sub);
}
#endif

// Every conjunct in exactly one part, every subtracted one inside its part's tracks, and no track
// in two parts.
void debug_check_parts([[maybe_unused]] const std::vector<Record>& pos,
                       [[maybe_unused]] const std::vector<Record>& neg,
                       [[maybe_unused]] const Parts& parts) {
#ifndef NDEBUG
  std::vector<Record> ps, ns;
  std::vector<Nat> seen;
  for (const auto& [p, n] : parts) {
    ps.insert(ps.end(), p.begin(), p.end());
    ns.insert(ns.end(), n.begin(), n.end());
    for (const Record& t : n)
      if (!tracks_within(t->track_vars, p)) plan_fault("a subtracted conjunct outside its part");
    const std::vector<Nat> own = tracks_of(p);
    for (const Nat& x : own)
      if (std::find(seen.begin(), seen.end(), x) != seen.end()) plan_fault("a track in two parts");
    seen.insert(seen.end(), own.begin(), own.end());
  }
  if (identities(ps) != identities(pos) || identities(ns) != identities(neg))
    plan_fault("parts that do not hold every conjunct once");
#endif
}

// Set by tests on their own thread: parts leave their subtracted conjuncts out (the fault the
// witness confirmation must catch), and a failed confirmation falls back without stopping.
thread_local bool parts_drop_subtracted = false;
// Confirmations of a fast "nonempty" that failed in this process. Not per thread: a run may move
// to the parsing layer's large-stack worker, and a harness reads the count from its own thread.
std::atomic<std::uint64_t> failed_confirmations{0};

// The conjuncts in parts that share no track, positive and subtracted alike, in their first
// order. A subtracted conjunct links the tracks it mentions exactly as a positive one does: filed
// under a part that held only some of its tracks, it would be tested against tuples that do not
// fix the rest, and the part's answer would be that of its positive conjuncts alone. Every
// subtracted conjunct's tracks are mentioned by positive ones (its part then holds them all).
Parts independent_parts(const std::vector<Record>& pos, const std::vector<Record>& neg_given) {
  const std::vector<Record> none;
  const std::vector<Record>& neg = parts_drop_subtracted ? none : neg_given;
  // Subtracted conjuncts' tracks are taken in too: the parts hold them whatever the plan did.
  std::vector<Nat> all;
  const std::vector<Nat> tp = tracks_of(pos), tn = tracks_of(neg);
  std::set_union(tp.begin(), tp.end(), tn.begin(), tn.end(), std::back_inserter(all),
                 LessBy<Nat>{});
  auto index = [&all](const Nat& x) {
    return static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), x, LessBy<Nat>{}) -
                                    all.begin());
  };
  std::vector<std::size_t> parent(all.size());
  for (std::size_t i = 0; i < parent.size(); ++i)
    parent[i] = i;
  auto root = [&parent](std::size_t i) {
    while (parent[i] != i)
      i = parent[i] = parent[parent[i]];
    return i;
  };
  for (const std::vector<Record>* side : {&pos, &neg})
    for (const Record& t : *side)
      for (const Nat& x : t->track_vars)
        parent[root(index(x))] = root(index(t->track_vars.front()));
  Parts parts;
  std::vector<std::size_t> part_of(all.size(), all.size());
  auto part = [&](const Record& t) -> auto& {
    const std::size_t r = root(index(t->track_vars.front()));
    if (part_of[r] == all.size()) {
      part_of[r] = parts.size();
      parts.emplace_back();
    }
    return parts[part_of[r]];
  };
  for (const Record& t : pos)
    part(t).first.push_back(t);
  for (const Record& t : neg)
    part(t).second.push_back(t);
  debug_check_parts(pos, neg, parts);
  if (parts.size() > 1) stats::Scope("replay.iand.parts"); // counted in statistics builds
  return parts;
}

// The steps a search for a witness of a conjunction may take, per rule and argument of its
// operands, before the planned joins answer instead: a small multiple of what reading them
// costs, so a search that does not end soon adds little to the joins after it.
constexpr std::uint64_t kWitnessWork = 4;
// The same for a search of the positive operands minus one negative, per rule and argument of
// them all: where the joins and the difference would be built in full first, a tuple of the
// difference is often near the leaves. Its walk merges the tuples of a wide rule position by
// position, so it grows with the operands where the planned join forms every combination of
// their rules of a wide symbol (a relation's and a normal-form set's: 9x per argument). Below
// 32, normal-form properties of one rule of five arguments gave up and built millions of rules.
constexpr std::uint64_t kJoinDifferenceWork = 64;
// The same for a search of positive operands minus several negatives, per rule and argument of
// them all, larger: its units are cheap (a step's successors are mostly looked up), and the joins
// it stands in for hold every combination of the operands' tracks (k pairwise distinct
// convertible variables: 2,000 units per rule and argument at k = 6).
constexpr std::uint64_t kMinusWork = 4096;
// And never more than this in all (about a second): a search that gives up leaves the planned
// joins all the work, so it may not cost much more than them.
constexpr std::uint64_t kMinusCap = std::uint64_t{1} << 26;
// At most this many operands are searched at once (the order of the search is quadratic in them).
constexpr std::size_t kMaxWitnessOperands = 64;

// What reading the operands costs, per rule and argument of them all (at least 1).
std::uint64_t operands_size(const std::vector<Conjunct>& os) {
  std::uint64_t size = 1;
  for (const Conjunct& o : os)
    size += o.ta->rule_count() * (o.ta->tracks() + 1) + o.ta->all_args().size();
  return size;
}

// Whether the conjunction of `pos` minus `neg`, sharing no track with anything else, is empty.
// Three or more positive conjuncts alone are searched for a witness first: their joins may hold
// every combination of their tuples (relations over the same few tracks, each conjoined with
// all the others), where one accepted tuple answers. So are any positive conjuncts minus two or
// more negatives, each negative's states carried beside the operands' (disequalities between
// many convertible variables: the joins over all tracks would come before any subtraction).
// Two or more minus one negative are searched for a tuple of the difference first, for the same
// reason: the joins and the difference hold every pair state the operands share (sets of terms
// times a large relation), the search only those it meets.
//
// A "nonempty" answer comes with the tuple found (over the ascending union of the positive
// conjuncts' tracks) where the test had one at hand: the searches and the conjunction built in
// full do, the shortcuts and the last difference's emptiness do not.
struct Part_answer {
  bool empty;
  std::optional<dense::Witness_tuple> witness = std::nullopt;
};

Part_answer part_empty(const Dense_env& env, const std::vector<Record>& pos,
                       const std::vector<Record>& neg) {
  if (const std::optional<bool> e = constant_pairs_difference_empty(env, pos, neg))
    return Part_answer{*e};
  if (const std::optional<bool> e = relation_difference_empty(env, pos, neg))
    return Part_answer{*e};
  dense::Witness_tuple found;
  const std::vector<Conjunct> ps = dense_operands(env, pos), ns = dense_operands(env, neg);
  if ((ns.empty() ? ps.size() >= 3 : ns.size() >= 2) &&
      ps.size() + ns.size() <= kMaxWitnessOperands) {
    std::vector<const Dense_ta*> as, bs;
    std::vector<const std::vector<Nat>*> tracks, n_tracks;
    for (const Conjunct& o : ps) {
      as.push_back(o.ta);
      tracks.push_back(o.tracks);
    }
    for (const Conjunct& o : ns) {
      bs.push_back(o.ta);
      n_tracks.push_back(o.tracks);
    }
    const std::uint64_t size = operands_size(ps) + operands_size(ns) - 1;
    const std::optional<bool> e =
        ns.empty() ? dense::join_empty_within(as, tracks, kWitnessWork * size, &found)
                   : dense::join_minus_empty_within(as, tracks, bs, n_tracks,
                                                    std::min(kMinusWork * size, kMinusCap), &found);
    if (e) return *e ? Part_answer{true} : Part_answer{false, std::move(found)};
  }
  if (ps.size() >= 2 && ns.size() == 1) {
    const std::uint64_t size = operands_size(ps) + operands_size(ns) - 1;
    if (const std::optional<bool> e =
            conjunction_minus_one_empty_within(ps, ns.front(), kJoinDifferenceWork * size, &found))
      return *e ? Part_answer{true} : Part_answer{false, std::move(found)};
  }
  Part_answer out{false};
  out.empty = conjunction_empty(ps, ns, &out.witness);
  return out;
}

// The confirmations of a "nonempty" answer stop at overlays of this many nodes per node of the
// parts' tuples (shared nodes of different parts may meet in many combinations): such a tuple is
// left unconfirmed rather than made at any cost.
constexpr std::size_t kOverlayFactor = 16;

enum class Confirmation { confirmed, unconfirmed, failed };

// Whether the parts' tuples, laid over each other, are a tuple of the whole conjunction: accepted
// by every positive conjunct and rejected by every subtracted one that the tuples' tracks hold
// (all of them when every part has one). A part answered without a tuple rests on its argument.
// The whole tuple is checked against every conjunct, not each part's against its own: a conjunct
// filed under the wrong part, or under none, is met too. A conjunct inside the tuples' tracks
// belongs to a part answered with a tuple, which built all its conjuncts first; one that is not
// built yet was filed under none, and is built here to be read.
Confirmation confirm_parts(const Dense_env& env, const std::vector<Record>& pos,
                           const std::vector<Record>& neg, const Parts& parts,
                           const std::vector<std::optional<dense::Witness_tuple>>& found) {
  std::vector<const dense::Witness_tuple*> tuples;
  std::vector<std::vector<Nat>> part_tracks;
  std::vector<Nat> covered;
  std::size_t nodes = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!found[i]) continue;
    tuples.push_back(&*found[i]);
    part_tracks.push_back(tracks_of(parts[i].first));
    // A tuple over other tracks than its part's answered for something else.
    if (found[i]->tracks() != part_tracks.back().size() || found[i]->size() == 0)
      return Confirmation::failed;
    covered.insert(covered.end(), part_tracks.back().begin(), part_tracks.back().end());
    nodes += found[i]->size();
  }
  if (tuples.empty()) return Confirmation::unconfirmed;
  std::sort(covered.begin(), covered.end(), LessBy<Nat>{});
  std::vector<std::vector<std::uint32_t>> positions;
  for (const std::vector<Nat>& t : part_tracks)
    positions.push_back(dense::positions_in(covered, t));
  std::optional<dense::Witness_tuple> laid;
  if (tuples.size() > 1) {
    laid = dense::overlay(tuples, positions, static_cast<std::uint32_t>(covered.size()),
                          kOverlayFactor * nodes + 1024);
    if (!laid) return Confirmation::unconfirmed;
  }
  const dense::Witness_tuple* whole = laid ? &*laid : tuples.front();
  const bool complete = tuples.size() == parts.size();
  for (const std::vector<Record>* side : {&pos, &neg})
    for (const Record& t : *side) {
      if (!covers(covered, t->track_vars)) continue;
      const Dense_ta& a = t->reg->get_dense(env.symbols(), track_count(*t));
      if (dense::accepts(a, dense::positions_in(covered, t->track_vars), *whole) != (side == &pos))
        return Confirmation::failed;
    }
  return complete ? Confirmation::confirmed : Confirmation::unconfirmed;
}

// Whether the conjunction of `pos` minus `neg` is empty. That is whether its existential closure
// is false, so first, as long as one applies: a positive conjunct without tracks is a truth value;
// a track that one positive conjunct alone mentions is projected away from it; a track that
// exactly two positive relation conjuncts mention, and nothing else, is eliminated by composing
// them. The planned conjunction then runs on each part of what is left that shares no track with
// the rest. Conjuncts are built here, never asked
// for their own emptiness tests: those may run this again, and nesting must not recurse.
bool eliminated_conjunction_empty(const Dense_env& env, std::vector<Record> pos,
                                  const std::vector<Record>& neg) {
  // What the test was asked, for the conjunction built in full should a "nonempty" answer fail
  // its confirmation.
  const std::vector<Record> asked = pos;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < pos.size() && !changed; ++i)
      if (pos[i]->track_vars.empty()) {
        stats::Scope("replay.iand.truth_value"); // counted in statistics builds
        if (built_language_empty(env, *pos[i])) return true;
        pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      }
    if (changed) continue;
    const std::vector<Mention> ms = mentions(pos, neg);
    for (const Mention& m : ms) {
      if (m.subtracted || m.count != 1) continue;
      const Record t = pos[m.first];
      const std::vector<Nat>& vs = t->track_vars;
      if (vs.size() == 1) {
        if (built_language_empty(env, *t)) return true;
        pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(m.first));
      } else {
        stats::Scope scope("replay.iand.eliminate.project");
        const auto i =
            static_cast<std::size_t>(std::find(vs.begin(), vs.end(), m.track) - vs.begin());
        std::vector<Nat> rest = vs;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        Dense_ta out = dense_drop_track(t->reg->get_dense(env.symbols(), track_count(*t)), i);
        scope.size(out.states(), out.rule_count());
        pos[m.first] = std::make_shared<const Tracked_reg>(Tracked_reg{
            std::move(rest),
            std::make_shared<Lazy_reg>(std::make_shared<const Dense_ta>(std::move(out)))});
      }
      changed = true;
      break;
    }
    if (changed) continue;
    for (const Mention& m : ms) {
      if (m.subtracted || m.count != 2 || !composable(*pos[m.first], *pos[m.second], m.track))
        continue;
      auto [tracks, view] = composed_relation(env, *pos[m.first], *pos[m.second], m.track);
      pos[m.first] = relation_record(env, std::move(tracks), std::move(view));
      pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(m.second));
      changed = true;
      break;
    }
  }
  // A subtracted truth value that holds empties the whole; one that fails takes nothing away.
  std::vector<Record> tracked_neg;
  for (const Record& t : neg)
    if (!t->track_vars.empty())
      tracked_neg.push_back(t);
    else if (!built_language_empty(env, *t))
      return true;
  // Parts without a shared track are independent: the whole is empty when one of them is, and
  // none is joined with another (a product of their sizes).
  const Parts parts = independent_parts(pos, tracked_neg);
  std::vector<std::optional<dense::Witness_tuple>> found;
  for (const auto& [p, n] : parts) {
    Part_answer a = part_empty(env, p, n);
    if (a.empty) return true;
    found.push_back(std::move(a.witness));
  }
  // Nonempty: trusted once the tuples found are a tuple of the whole.
  Confirmation c;
  {
    stats::Scope scope("replay.iand.confirm");
    c = confirm_parts(env, pos, tracked_neg, parts, found);
  }
  if (c != Confirmation::failed) {
    stats::Scope counted(c == Confirmation::confirmed ? "replay.iand.confirmed"
                                                      : "replay.iand.unconfirmed");
    return false;
  }
  stats::Scope counted("replay.iand.confirmation_failed");
  failed_confirmations.fetch_add(1, std::memory_order_relaxed);
#ifndef NDEBUG
  if (!parts_drop_subtracted) {
    std::fprintf(stderr, "quorlin: a conjunction's \"nonempty\" failed its confirmation\n");
    std::abort();
  }
#endif
  return dense::empty(conjunction_of(dense_operands(env, asked), dense_operands(env, neg)));
}

// Negated conjuncts that mention tracks no positive one does, grouped: each group's tracks (those
// outside `covered`) hold those of every member. Larger sets first, so that each member joins the
// first group that holds its tracks.
struct Negation_group {
  std::vector<Nat> tracks;
  std::vector<Record> members;
};

std::vector<Negation_group> uncovered_groups(const std::vector<Nat>& covered,
                                             const std::vector<Record>& neg) {
  std::vector<std::pair<std::vector<Nat>, Record>> outside;
  for (const Record& t : neg) {
    std::vector<Nat> o;
    std::set_difference(t->track_vars.begin(), t->track_vars.end(), covered.begin(), covered.end(),
                        std::back_inserter(o), LessBy<Nat>{});
    if (!o.empty()) outside.emplace_back(std::move(o), t);
  }
  std::stable_sort(outside.begin(), outside.end(),
                   [](const auto& x, const auto& y) { return x.first.size() > y.first.size(); });
  std::vector<Negation_group> groups;
  for (auto& member : outside) {
    const std::vector<Nat>& o = member.first;
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&o](const Negation_group& x) { return covers(x.tracks, o); });
    if (g == groups.end())
      g = groups.insert(groups.end(), Negation_group{std::move(member.first), {}});
    g->members.push_back(member.second);
  }
  return groups;
}

// The conjunct of all tuples over `tracks`, built when read.
Record all_tuples_record(const Dense_env& env, std::vector<Nat> tracks) {
  const auto n = static_cast<std::uint32_t>(tracks.size());
  auto reg = Lazy_reg::deferred({}, "replay.iand.all_tuples", [env, n]() {
    return dense::all_tuples(env.signature(), env.symbols(), n);
  });
  return std::make_shared<const Tracked_reg>(Tracked_reg{std::move(tracks), std::move(reg)});
}

} // namespace

// The conjunction in the dense form, planned over all its conjuncts: every negated conjunct
// whose automaton is not built yet and whose tracks the positive ones cover is subtracted (its
// complement is never built for this step). Negated conjuncts that mention other tracks as well
// are subtracted too, from all tuples over those tracks, when several of them share them: two
// complements joined meet every pair of their states that some context shares, where the
// subtractions meet only the sets of negated states that some tuple reaches (~A & ~B is the
// complement of A | B, built once). The rest are joined (conjunction_of chooses the order).
Record conjunction_record(const Dense_env& env, std::vector<Record> conjuncts,
                          std::vector<Nat> tracks) {
  std::vector<Record> pos, neg;
  for (const auto& t : conjuncts)
    (t->negation_of && !t->reg->is_built() ? neg : pos).push_back(t);
  const std::vector<Nat> covered = tracks_of(pos);
  std::vector<Record> subtract, inside;
  // The conjuncts as the plan places them (debug builds check that each is placed once).
  [[maybe_unused]] std::vector<Record> placed = pos;
  for (const auto& t : neg)
    if (covers(covered, t->track_vars)) inside.push_back(t);
  for (Negation_group& g : uncovered_groups(covered, neg)) {
    placed.insert(placed.end(), g.members.begin(), g.members.end());
    // A lone negation is one complement, as a positive conjunct (tracks that it alone mentions
    // are then projected away before the emptiness test joins it).
    if (g.members.size() == 1) {
      pos.push_back(g.members.front());
      continue;
    }
    // The members' tracks outside the group's (those the positive conjuncts cover) link the
    // group to the positive conjuncts in the emptiness test's parts, as any subtracted conjunct.
    pos.push_back(all_tuples_record(env, std::move(g.tracks)));
    for (const Record& t : g.members)
      subtract.push_back(t->negation_of);
  }
  // Without any positive conjunct (only negated truth values), the first is complemented and the
  // rest are subtracted from it.
  placed.insert(placed.end(), inside.begin(), inside.end());
  for (const Record& t : inside)
    if (pos.empty())
      pos.push_back(t);
    else
      subtract.push_back(t->negation_of);
#ifndef NDEBUG
  if (identities(placed) != identities(conjuncts)) plan_fault("a conjunct placed twice or never");
  for (const Record& t : subtract)
    if (!tracks_within(t->track_vars, pos)) plan_fault("a subtracted conjunct outside the joins");
#endif
  Lazy_reg::Deps deps;
  for (const auto& t : pos)
    deps.push_back(t->reg);
  for (const auto& t : subtract)
    deps.push_back(t->reg);
  auto reg = Lazy_reg::deferred(std::move(deps), "replay.iand", [env, pos, subtract]() {
    return conjunction_of(dense_operands(env, pos), dense_operands(env, subtract));
  });
  // Often only whether the conjunction is empty is asked (a closed formula's quantifiers project
  // it away): its last difference then need not be built.
  reg->set_emptiness([env, pos = std::move(pos), subtract = std::move(subtract)]() {
    stats::Scope scope("replay.iand.emptiness");
    return eliminated_conjunction_empty(env, pos, subtract);
  });
  return std::make_shared<const Tracked_reg>(
      Tracked_reg{std::move(tracks), std::move(reg), nullptr, std::move(conjuncts)});
}

std::uint64_t failed_witness_confirmations() {
  return failed_confirmations.load(std::memory_order_relaxed);
}

void drop_subtracted_in_parts_for_testing(bool on) { parts_drop_subtracted = on; }

Step_result dense_iand(Check_env& env, const Formula& stated, const Premise_steps& ps) {
  return Step_result{stated,
                     conjunction_record(Dense_env(env), conjuncts_of(ps), common_tracks(ps))};
}

} // namespace quorlin::zep
