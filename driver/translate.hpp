// Translation of the reader model (src/formula/model) into the checker's model
// (checker/values).
//
// Invariants:
// - Every reader constructor maps to the checker value of the same role; the forms only the
//   reader model has (the rewrite-step family, equality and reflexive closure, R1Fin, GSteps,
//   the truth constants, restriction) become checker expressions built from the checker's own
//   constructors. A signature extension has no counterpart: meeting one is the fatal error
//   `extensionBelowRootMessage`.
// - Sharing is kept: a `Translator` memoises every translated node by its identity (and the
//   restriction it sits under), so a value whose shared nodes read as an exponentially large
//   tree translates in time linear in its distinct nodes, and the result shares alike (the
//   checker's equality is then linear too).
// - Equal values share too: a translator interns every checker node it builds
//   (checker/values/expr_intern.hpp), so the same formula read in step after step, from
//   different reader nodes, is one checker node.
// - Nothing recurses on the depth of a value: the walk keeps an explicit stack.
// - Restrictions compose while walking: under FRestrict(f, ns) the references of f are
//   renumbered at once through the composition of every enclosing restriction. The result is
//   the value that translating f and then renumbering it (`fRestrict`) gives, without walking
//   f once per enclosing restriction.
#pragma once

#include "checker/values/formulas.hpp"
#include "checker/values/relations.hpp"
#include "checker/values/small.hpp"
#include "src/formula/model/model.hpp"

#include <memory>

namespace quorlin::driver {

inline constexpr const char* extensionBelowRootMessage =
    "Signature extension below the root is not supported";

// One translation with one memo: values translated through the same translator share the
// checker nodes of the reader nodes they share.
class Translator {
public:
  Translator();
  ~Translator();
  Translator(const Translator&) = delete;
  Translator& operator=(const Translator&) = delete;

  zep::Gtt_rel gtt(const model::GTT_rel& g);
  zep::Rr2_rel rr2(const model::RR2_rel& r);
  zep::Rr1_rel rr1(const model::RR1_rel& s);
  zep::Formula formula(const model::Formula& f);
  zep::Inference inference(const model::Inference& i);
  zep::Step step(const model::Step& s);
  zep::Certificate certificate(const model::Certificate& c);

  // Drops the memo of reader nodes (the rewrite-step relations built stay shared): for values
  // whose reader nodes are never met again, such as a certificate's steps read one at a time.
  void forgetReaderNodes();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The named translations, one value each (a fresh memo per call).
zep::Ftrs trs2ZEPTrs(const model::Trs& t);
zep::Pos_step pos2ZEPPos(model::Pos_step p);
zep::Ext_step ext2ZEPExt(model::Ext_step e);
zep::Gtt_rel gtt2ZEPGtt(const model::GTT_rel& g);
zep::Rr2_rel rr22ZEPRr2(const model::RR2_rel& r);
zep::Rr1_rel rr12ZEPRr1(const model::RR1_rel& s);
zep::Formula form2ZEPform(const model::Formula& f);
zep::Equivalence eq2ZEPEq(model::Equivalence e);
zep::Inference inf2ZEPInf(const model::Inference& i);
zep::Info info2ZEPinfo(const model::Info& i);
zep::Claim claim2ZEPClaim(model::Claim c);
zep::Step step2ZEPStep(const model::Step& s);
zep::Certificate crt2ZEPCrt(const model::Certificate& c);

} // namespace quorlin::driver
