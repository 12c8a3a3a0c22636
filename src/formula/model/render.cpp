// Text rendering of model values: constructor names and fields in prefix
// form, parenthesised by context precedence. One explicit task stack renders
// every recursive type, so nesting depth costs heap, not call stack.
#include "src/formula/model/fields.hpp"
#include "src/formula/model/model.hpp"

#include <charconv>
#include <cstddef>
#include <vector>

namespace quorlin::model {

namespace detail {

namespace {

// Appends the text of model values to a caller's string. The operations generated at the end
// forward to one helper per type, and the node-based types share renderHandle, which passes the
// node to renderNode. That loop takes nodes apart through fieldCount and fieldAt, while lists
// other than formula lists inside nodes go through renderListWith. Whoever renders a value passes
// down the context precedence, 0 for a list element and 11 for a constructor field, and the callee
// decides on its own parentheses. Nothing is kept between calls except what has been appended.
const char* const gttNames[] = {"ARoot",   "GInv",  "AUnion", "ATrancl",
                                "GTrancl", "AComp", "GComp",  "GSteps"};
// In each name table the position is the node's index within its sort, so a new constructor needs
// its name at the matching place. For example, index 2 of Sort::RR2 gives R2Prod.
const char* const rr2Names[] = {
    "R2GTT",         "R2Diag",          "R2Prod",         "R2Inv",
    "R2Union",       "R2Inter",         "R2Diff",         "R2Comp",
    "R2Eq",          "R2Reflc",         "R2Step",         "R2StepEq",
    "R2Steps",       "R2StepsEq",       "R2StepsNF",      "R2ParStep",
    "R2RootStep",    "R2RootStepEq",    "R2RootSteps",    "R2RootStepsEq",
    "R2NonRootStep", "R2NonRootStepEq", "R2NonRootSteps", "R2NonRootStepsEq",
    "R2Meet",        "R2Join"};
const char* const rr1Names[] = {"R1Terms", "R1NF",    "R1Inf",  "R1Proj",
                                "R1Union", "R1Inter", "R1Diff", "R1Fin"};
const char* const formulaNames[] = {"FRR1",   "FRR2",       "FAnd",     "FOr",
                                    "FNot",   "FExists",    "FForall",  "FTrue",
                                    "FFalse", "FExtendSig", "FRestrict"};
const char* const inferenceNames[] = {"IRR1",    "IRR2",    "IAnd",     "IOr",  "INot",
                                      "IExists", "IRename", "INNFPlus", "IRepl"};

} // namespace

// Returns a string literal, so the caller never frees it. The last sort leaves the switch for the
// final return, which means that a new sort without its own case would be looked up in
// inferenceNames.
const char* ctorName(const Node& n) {
  switch (n.sort) {
  case Sort::GTT:
    return gttNames[n.index];
  case Sort::RR2:
    return rr2Names[n.index];
  case Sort::RR1:
    return rr1Names[n.index];
  case Sort::Formula:
    return formulaNames[n.index];
  case Sort::Inference:
    break;
  }
  return inferenceNames[n.index];
}

} // namespace detail

namespace {

using detail::FieldRef;
using detail::Node;

// Integers: negative ones are parenthesised above precedence 6.
void renderInt(Int p, Int n, std::string& out) {
  // A signed 64-bit integer takes at most 20 characters with its sign. to_chars writes no
  // terminating null, which is why the text is appended as a range ending at res.ptr.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  // With n = -3, precedence 11 gives "(-3)" and precedence 0 gives "-3"; zero and positive numbers
  // stay bare at either.
  bool paren = n < 0 && p > 6;
  if (paren) out += '(';
  out.append(buf, res.ptr);
  if (paren) out += ')';
}

const char* posName(Pos_step p) {
  switch (p) {
  case Pos_step::PRoot:
    return "PRoot";
  case Pos_step::PNonRoot:
    return "PNonRoot";
  case Pos_step::PAny:
    break;
  }
  return "PAny";
}

const char* extName(Ext_step e) {
  switch (e) {
  case Ext_step::ESingle:
    return "ESingle";
  case Ext_step::EParallel:
    return "EParallel";
  case Ext_step::EStrictParallel:
    break;
  }
  return "EStrictParallel";
}

const char* equivName(Equivalence e) {
  return e == Equivalence::EDistribAndOr ? "EDistribAndOr" : "EDistribOrAnd";
}

const char* claimName(Claim c) { return c == Claim::Empty ? "Empty" : "Nonempty"; }

// Fwd of -1 reads "Fwd (-1)" at precedence 0 and "(Fwd (-1))" at 11, because the integer is a
// constructor field whatever the outer precedence is.
void renderTrs(Int d, const Trs& t, std::string& out) {
  if (d >= 11) out += '(';
  out += t.ctor == Trs::Ctor::Fwd ? "Fwd " : "Bwd ";
  renderInt(11, t.n, out);
  if (d >= 11) out += ')';
}

void renderInfo(Int d, const Info& x, std::string& out) {
  if (d >= 11) out += '(';
  out += "Size ";
  renderInt(11, x.s1, out);
  out += ' ';
  renderInt(11, x.s2, out);
  out += ' ';
  renderInt(11, x.s3, out);
  if (d >= 11) out += ')';
}

// The callback receives the element and the output and chooses the precedence itself. An empty
// list gives "[]".
template <class T, class R>
void renderListWith(const List<T>& xs, std::string& out, R element) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i != 0) out += ',';
    element(xs[i], out);
  }
  out += ']';
}

void renderTrsList(const List<Trs>& ts, std::string& out) {
  renderListWith(ts, out, [](const Trs& t, std::string& o) { renderTrs(0, t, o); });
}

// The brackets and commas already delimit the elements, so negative integers stay bare, as in
// "[-1,2]".
void renderIntList(const List<Int>& xs, std::string& out) {
  renderListWith(xs, out, [](Int x, std::string& o) { renderInt(0, x, o); });
}

// Renders node `root` at precedence `d`.
void renderNode(Int d, const Node& root, std::string& out) {
  // The kind decides what ptr is cast to, so the two must be set together. The pointers are
  // borrowed: the root has to stay alive until the loop ends, and it keeps the nodes below it
  // alive.
  struct Task {
    enum class Kind : std::uint8_t { Text, NodeAt, Field, FormulaList } kind;
    const void* ptr; // Text: const char*; NodeAt: Node; Field: Node; FormulaList: list
    Int prec;        // NodeAt: the precedence
    std::size_t pos; // Field: field index; FormulaList: next element
  };
  std::vector<Task> tasks;
  tasks.push_back({Task::Kind::NodeAt, &root, d, 0});
  while (!tasks.empty()) {
    // The task is copied before it is popped, since the pushes below may reallocate the vector.
    Task t = tasks.back();
    tasks.pop_back();
    switch (t.kind) {
    case Task::Kind::Text:
      out += static_cast<const char*>(t.ptr);
      break;
    case Task::Kind::NodeAt: {
      const Node& n = *static_cast<const Node*>(t.ptr);
      std::size_t count = detail::fieldCount(n);
      if (count == 0) { // a constructor without fields is never parenthesised
        out += detail::ctorName(n);
        break;
      }
      if (t.prec >= 11) {
        out += '(';
        // Pushed before the fields, so it is popped only after they and all the tasks they
        // schedule are done.
        tasks.push_back({Task::Kind::Text, ")", 0, 0});
      }
      out += detail::ctorName(n);
      out += ' ';
      // Fields in order, one blank between them: scheduled last first.
      for (std::size_t i = count; i-- > 0;) {
        // Two fields are pushed as field 1, blank, field 0 and therefore come out as field 0,
        // blank, field 1.
        tasks.push_back({Task::Kind::Field, &n, 0, i});
        if (i != 0) tasks.push_back({Task::Kind::Text, " ", 0, 0});
      }
      break;
    }
    case Task::Kind::Field: {
      FieldRef f = detail::fieldAt(*static_cast<const Node*>(t.ptr), t.pos);
      switch (f.kind) {
      case FieldRef::Kind::Integer:
        renderInt(11, f.value, out);
        break;
      case FieldRef::Kind::PosStep:
        out += posName(static_cast<Pos_step>(f.value));
        break;
      case FieldRef::Kind::ExtStep:
        out += extName(static_cast<Ext_step>(f.value));
        break;
      case FieldRef::Kind::Equiv:
        out += equivName(static_cast<Equivalence>(f.value));
        break;
      case FieldRef::Kind::Child:
        // Scheduling the child instead of calling renderNode keeps the call stack flat. At
        // precedence 11, FNot of FNot of FTrue reads "FNot (FNot FTrue)".
        tasks.push_back({Task::Kind::NodeAt, f.child().get(), 11, 0});
        break;
      case FieldRef::Kind::TrsList:
        renderTrsList(f.trs(), out);
        break;
      case FieldRef::Kind::IntList:
        renderIntList(f.ints(), out);
        break;
      case FieldRef::Kind::FormulaList:
        out += '[';
        // Only formula lists need a task of their own, as their elements can nest; the other lists
        // are flat and are written at once.
        tasks.push_back({Task::Kind::FormulaList, f.ptr, 0, 0});
        break;
      }
      break;
    }
    case Task::Kind::FormulaList: {
      const auto& xs = *static_cast<const List<Formula>*>(t.ptr);
      // An empty list gets here on its first visit and closes straight away.
      if (t.pos == xs.size()) {
        out += ']';
        break;
      }
      if (t.pos != 0) out += ',';
      // The rest of the list goes below the element, so the element is finished before the next
      // comma. For [FTrue,FFalse], position 0 writes FTrue, position 1 the comma and FFalse, and
      // position 2 the bracket.
      tasks.push_back({Task::Kind::FormulaList, t.ptr, 0, t.pos + 1});
      tasks.push_back({Task::Kind::NodeAt, xs[t.pos].node().get(), 0, 0});
      break;
    }
    }
  }
}

template <class H>
void renderHandle(Int d, const H& x, std::string& out) {
  // The handle must refer to a node, because it is dereferenced unchecked.
  renderNode(d, *x.node(), out);
}

// Takes no precedence because a step always has its own parentheses, as in "(0,IExists
// 1,FTrue,[])".
void renderStep(const Step& s, std::string& out) {
  out += '(';
  renderInt(0, s.index, out);
  out += ',';
  renderNode(0, *s.inference.node(), out);
  out += ',';
  renderNode(0, *s.formula.node(), out);
  out += ',';
  renderListWith(s.infos, out, [](const Info& x, std::string& o) { renderInfo(0, x, o); });
  out += ')';
}

// With no steps, the claim Empty and index 0, this gives "Certificate [] Empty 0".
void renderCertificate(Int d, const Certificate& c, std::string& out) {
  if (d >= 11) out += '(';
  out += "Certificate ";
  renderListWith(c.steps(), out, renderStep);
  out += ' ';
  out += claimName(c.claim());
  out += ' ';
  renderInt(11, c.concludingIndex(), out);
  if (d >= 11) out += ')';
}

// These four ignore the precedence, as a bare name needs no parentheses, but accept it so that the
// macro below can call every helper alike.
void renderClaim(Int, Claim c, std::string& out) { out += claimName(c); }
void renderEquivalence(Int, Equivalence e, std::string& out) { out += equivName(e); }
void renderExt(Int, Ext_step e, std::string& out) { out += extName(e); }
void renderPos(Int, Pos_step p, std::string& out) { out += posName(p); }

} // namespace

// R may be a function or the renderHandle template, whose handle type is deduced from x at each
// call.
#define QUORLIN_MODEL_RENDER_OPS(T, R)                                                             \
  void renderPrec(Int d, const T& x, std::string& out) { R(d, x, out); }                           \
  std::string render(const T& x) {                                                                 \
    std::string out;                                                                               \
    R(0, x, out);                                                                                  \
    return out;                                                                                    \
  }                                                                                                \
  void renderList(const List<T>& xs, std::string& out) {                                           \
    renderListWith(xs, out, [](const T& x, std::string& o) { R(0, x, o); });                       \
  }

// Each type declared with QUORLIN_MODEL_RENDERED in the header needs its line here, or uses of its
// functions fail to link.
QUORLIN_MODEL_RENDER_OPS(Certificate, renderCertificate)
QUORLIN_MODEL_RENDER_OPS(Claim, renderClaim)
QUORLIN_MODEL_RENDER_OPS(Info, renderInfo)
QUORLIN_MODEL_RENDER_OPS(Inference, renderHandle)
QUORLIN_MODEL_RENDER_OPS(Equivalence, renderEquivalence)
QUORLIN_MODEL_RENDER_OPS(Formula, renderHandle)
QUORLIN_MODEL_RENDER_OPS(RR2_rel, renderHandle)
QUORLIN_MODEL_RENDER_OPS(RR1_rel, renderHandle)
QUORLIN_MODEL_RENDER_OPS(Ext_step, renderExt)
QUORLIN_MODEL_RENDER_OPS(Pos_step, renderPos)
QUORLIN_MODEL_RENDER_OPS(GTT_rel, renderHandle)
QUORLIN_MODEL_RENDER_OPS(Trs, renderTrs)
#undef QUORLIN_MODEL_RENDER_OPS

} // namespace quorlin::model
