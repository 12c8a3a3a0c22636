#include "src/certificate/fast.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace quorlin::readers::cert {

namespace {

using model::Certificate;
using model::Formula;
using model::GTT_rel;
using model::Inference;
using model::Info;
using model::Int;
using model::List;
using model::RR1_rel;
using model::RR2_rel;
using model::Step;
using model::Trs;

// Thrown to give the text back to the grammar; caught only by `readCertificateDirect`.
struct Decline {};

[[noreturn]] void decline() { throw Decline{}; }

// The ASCII white space the grammar skips (the rest of its white space is not ASCII, so the
// reader declines there).
constexpr bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDelimiter(unsigned char c) { return isSpace(c) || c == '(' || c == ')'; }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The words of one keyword table with their constructors, found by their first byte.
template <class Ctor>
class WordTable {
public:
  WordTable(std::initializer_list<std::pair<std::string_view, Ctor>> words) {
    for (const auto& w : words)
      buckets_[static_cast<unsigned char>(w.first[0])].push_back(w);
  }
  // The constructor of word `w` (printable ASCII, not empty), or nothing.
  const Ctor* find(std::string_view w) const {
    for (const auto& e : buckets_[static_cast<unsigned char>(w[0]) & 0x7F])
      if (e.first == w) return &e.second;
    return nullptr;
  }

private:
  std::array<std::vector<std::pair<std::string_view, Ctor>>, 128> buckets_;
};

// The words are those of the grammar's keyword tables (relations.cpp, formulas.cpp).
const WordTable<GTT_rel::Ctor>& gttWords() {
  using C = GTT_rel::Ctor;
  static const WordTable<C> t{{"root-step", C::ARoot}, {"inverse", C::GInv}, {"aunion", C::AUnion},
                              {"atc", C::ATrancl},     {"gtc", C::GTrancl},  {"acomp", C::AComp},
                              {"gcomp", C::GComp},     {"gstep+", C::GSteps}};
  return t;
}

const WordTable<RR2_rel::Ctor>& rr2Words() {
  using C = RR2_rel::Ctor;
  static const WordTable<C> t{{"gtt", C::R2GTT},
                              {"id", C::R2Diag},
                              {"product", C::R2Prod},
                              {"inverse", C::R2Inv},
                              {"union", C::R2Union},
                              {"inter", C::R2Inter},
                              {"diff", C::R2Diff},
                              {"comp", C::R2Comp},
                              {"equality", C::R2Eq},
                              {"reflcl", C::R2Reflc},
                              {"step", C::R2Step},
                              {"step=", C::R2StepEq},
                              {"parallel-step", C::R2ParStep},
                              {"step+", C::R2Steps},
                              {"step*", C::R2StepsEq},
                              {"step!", C::R2StepsNF},
                              {"stepsnf", C::R2StepsNF},
                              {"root-step", C::R2RootStep},
                              {"root-step=", C::R2RootStepEq},
                              {"root-step+", C::R2RootSteps},
                              {"root-step*", C::R2RootStepsEq},
                              {"non-root-step", C::R2NonRootStep},
                              {"non-root-step=", C::R2NonRootStepEq},
                              {"non-root-step+", C::R2NonRootSteps},
                              {"non-root-step*", C::R2NonRootStepsEq},
                              {"meet", C::R2Meet},
                              {"join", C::R2Join}};
  return t;
}

const WordTable<RR1_rel::Ctor>& rr1Words() {
  using C = RR1_rel::Ctor;
  static const WordTable<C> t{{"terms", C::R1Terms}, {"nf", C::R1NF},       {"inf", C::R1Inf},
                              {"proj", C::R1Proj},   {"union", C::R1Union}, {"inter", C::R1Inter},
                              {"diff", C::R1Diff},   {"fin", C::R1Fin}};
  return t;
}

const WordTable<Formula::Ctor>& formulaWords() {
  using C = Formula::Ctor;
  static const WordTable<C> t{{"rr1", C::FRR1},          {"rr2", C::FRR2},
                              {"and", C::FAnd},          {"or", C::FOr},
                              {"not", C::FNot},          {"forall", C::FForall},
                              {"exists", C::FExists},    {"extend-sig", C::FExtendSig},
                              {"true", C::FTrue},        {"false", C::FFalse},
                              {"restrict", C::FRestrict}};
  return t;
}

const WordTable<Inference::Ctor>& inferenceWords() {
  using C = Inference::Ctor;
  static const WordTable<C> t{{"rr1", C::IRR1},       {"rr2", C::IRR2},     {"and", C::IAnd},
                              {"or", C::IOr},         {"not", C::INot},     {"exists", C::IExists},
                              {"rename", C::IRename}, {"nnf", C::INNFPlus}, {"replace", C::IRepl}};
  return t;
}

// The rewrite-step relations, by constructor: all take a list of rewrite systems.
RR2_rel stepRelation(RR2_rel::Ctor k, List<Trs> ts) {
  using C = RR2_rel::Ctor;
  switch (k) {
  case C::R2Step:
    return model::R2Step(std::move(ts));
  case C::R2StepEq:
    return model::R2StepEq(std::move(ts));
  case C::R2Steps:
    return model::R2Steps(std::move(ts));
  case C::R2StepsEq:
    return model::R2StepsEq(std::move(ts));
  case C::R2StepsNF:
    return model::R2StepsNF(std::move(ts));
  case C::R2ParStep:
    return model::R2ParStep(std::move(ts));
  case C::R2RootStep:
    return model::R2RootStep(std::move(ts));
  case C::R2RootStepEq:
    return model::R2RootStepEq(std::move(ts));
  case C::R2RootSteps:
    return model::R2RootSteps(std::move(ts));
  case C::R2RootStepsEq:
    return model::R2RootStepsEq(std::move(ts));
  case C::R2NonRootStep:
    return model::R2NonRootStep(std::move(ts));
  case C::R2NonRootStepEq:
    return model::R2NonRootStepEq(std::move(ts));
  case C::R2NonRootSteps:
    return model::R2NonRootSteps(std::move(ts));
  case C::R2NonRootStepsEq:
    return model::R2NonRootStepsEq(std::move(ts));
  case C::R2Meet:
    return model::R2Meet(std::move(ts));
  default:
    return model::R2Join(std::move(ts));
  }
}

// One pass over the text. Every method reads one form of the grammar, including the white
// space behind it, exactly as the grammar's token for it does; a form that might go another
// way in the grammar declines.
class Reader {
public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  Certificate certificate() {
    spaces();
    List<Step> steps;
    // Sized once: growing by doubling would touch about twice the list's memory. The count is a
    // guess for texts that are no certificate ("()()()..."), so a reservation the memory
    // ceiling refuses is skipped: the text then fails in the reading, with the grammar's error.
    try {
      steps.reserve(itemCount() - 1);
    } catch (const std::bad_alloc&) {
    }
    for (;;) {
      open();
      if (digitNext()) {
        steps.push_back(step());
        close();
        continue;
      }
      model::Claim claim = model::Empty;
      if (skipLiteral("empty"))
        claim = model::Empty;
      else if (skipLiteral("nonempty"))
        claim = model::Nonempty;
      else
        decline();
      spaces();
      const Int concluding = natural();
      close();
      if (p_ != end_) decline();
      return Certificate(std::move(steps), claim, concluding);
    }
  }

private:
  // One nesting level of a recursive form, bounded by `fastNestingLimit`.
  class Level {
  public:
    explicit Level(int& depth) : depth_(depth) {
      if (++depth_ > fastNestingLimit) decline();
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level() { --depth_; }

  private:
    int& depth_;
  };

  // The number of parenthesised items at the top level of the text from here: exact for a
  // certificate, a bound of the step count (the last item is the claim) that keeps the
  // reservation within the text's size otherwise.
  std::size_t itemCount() const {
    std::size_t items = 0;
    std::ptrdiff_t depth = 0;
    for (const char* q = p_; q != end_; ++q) {
      if (*q == '(') {
        items += depth == 0;
        ++depth;
      } else if (*q == ')') {
        --depth;
      }
    }
    // A step item takes at least 15 bytes: "(0(or())(or()))".
    const std::size_t most = static_cast<std::size_t>(end_ - p_) / 15 + 1;
    return std::max<std::size_t>(1, std::min(items, most));
  }

  unsigned char peek() const { return static_cast<unsigned char>(*p_); }
  bool next(char c) const { return p_ != end_ && *p_ == c; }
  bool digitNext() const { return p_ != end_ && isDigit(peek()); }

  void spaces() {
    while (p_ != end_ && isSpace(peek()))
      ++p_;
  }
  void expect(char c) {
    if (!next(c)) decline();
    ++p_;
  }
  void open() {
    expect('(');
    spaces();
  }
  void close() {
    expect(')');
    closedAt_ = p_;
    spaces();
  }
  // The characters of `w` if they come next (no delimiter test), else nothing consumed.
  bool skipLiteral(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0)
      return false;
    p_ += w.size();
    return true;
  }

  // A digit run without the white space behind it.
  Int digits() {
    if (!digitNext()) decline();
    constexpr Int max = std::numeric_limits<Int>::max();
    Int value = 0;
    do {
      const Int d = peek() - '0';
      if (value > (max - d) / 10) decline(); // the grammar reports it
      value = value * 10 + d;
      ++p_;
    } while (digitNext());
    return value;
  }
  Int natural() {
    const Int v = digits();
    spaces();
    return v;
  }

  // The keyword of a table: its word, which an ASCII delimiter must follow, then white space.
  template <class Ctor>
  Ctor keyword(const WordTable<Ctor>& table) {
    const char* begin = p_;
    while (p_ != end_ && !isDelimiter(peek())) {
      if (peek() >= 0x80) decline(); // perhaps a Unicode space: the grammar decides
      ++p_;
    }
    if (p_ == end_ || p_ == begin) decline();
    const Ctor* k = table.find(std::string_view(begin, static_cast<std::size_t>(p_ - begin)));
    if (k == nullptr) decline();
    spaces();
    return *k;
  }

  // "(", numbers, ")"; at least one number when `nonEmpty`.
  List<Int> naturals(bool nonEmpty) {
    open();
    if (nonEmpty && !digitNext()) decline();
    ints_.clear();
    while (digitNext())
      ints_.push_back(natural());
    close();
    return List<Int>(ints_.begin(), ints_.end());
  }

  // "(", one or more rewrite-system references, ")".
  List<Trs> trsList() {
    open();
    if (!digitNext()) decline();
    trs_.clear();
    do {
      const Int n = digits();
      bool backward = false;
      if (next('-')) {
        ++p_;
        backward = true;
      }
      spaces();
      trs_.push_back(backward ? model::Bwd(n) : model::Fwd(n));
    } while (digitNext());
    close();
    return List<Trs>(trs_.begin(), trs_.end());
  }

  // Tried in the grammar's order; each earlier choice fails without consuming input.
  model::Pos_step posStep() {
    model::Pos_step p = model::PRoot;
    if (next('e')) {
      ++p_;
      p = model::PRoot;
    } else if (skipLiteral("root")) {
      p = model::PRoot;
    } else if (skipLiteral(">=")) {
      p = model::PAny;
    } else if (next('>')) {
      ++p_;
      p = model::PNonRoot;
    } else if (skipLiteral("non-root")) {
      p = model::PNonRoot;
    } else if (skipLiteral("any")) {
      p = model::PAny;
    } else {
      decline();
    }
    spaces();
    return p;
  }

  model::Ext_step extStep() {
    model::Ext_step e = model::ESingle;
    if (next('1')) {
      ++p_;
      e = model::ESingle;
    } else if (skipLiteral("single")) {
      e = model::ESingle;
    } else if (skipLiteral(">=")) {
      e = model::EParallel;
    } else if (skipLiteral("parallel")) {
      e = model::EParallel;
    } else if (next('>')) {
      ++p_;
      e = model::EStrictParallel;
    } else if (skipLiteral("strictparallel")) {
      e = model::EStrictParallel;
    } else {
      decline();
    }
    spaces();
    return e;
  }

  Int projIndex() {
    if (!next('1') && !next('2')) decline();
    const Int i = peek() - '0';
    ++p_;
    spaces();
    return i;
  }

  model::Equivalence equivalence() {
    model::Equivalence e = model::EDistribAndOr;
    if (skipLiteral("distrib-and-or"))
      e = model::EDistribAndOr;
    else if (skipLiteral("distrib-or-and"))
      e = model::EDistribOrAnd;
    else
      decline();
    spaces();
    return e;
  }

  GTT_rel gtt() {
    Level level(depth_);
    open();
    using C = GTT_rel::Ctor;
    const C k = keyword(gttWords());
    auto two = [this](GTT_rel (*ctor)(GTT_rel, GTT_rel)) {
      GTT_rel a = gtt();
      GTT_rel b = gtt();
      return ctor(std::move(a), std::move(b));
    };
    GTT_rel g = [&] {
      switch (k) {
      case C::ARoot:
        return model::ARoot(trsList());
      case C::GInv:
        return model::GInv(gtt());
      case C::AUnion:
        return two(&model::AUnion);
      case C::ATrancl:
        return model::ATrancl(gtt());
      case C::GTrancl:
        return model::GTrancl(gtt());
      case C::AComp:
        return two(&model::AComp);
      case C::GComp:
        return two(&model::GComp);
      case C::GSteps:
        break;
      }
      return model::GSteps(trsList());
    }();
    close();
    return g;
  }

  RR2_rel rr2() {
    Level level(depth_);
    open();
    using C = RR2_rel::Ctor;
    const C k = keyword(rr2Words());
    auto two = [this](RR2_rel (*ctor)(RR2_rel, RR2_rel)) {
      RR2_rel a = rr2();
      RR2_rel b = rr2();
      return ctor(std::move(a), std::move(b));
    };
    RR2_rel r = [&] {
      switch (k) {
      case C::R2GTT: {
        GTT_rel g = gtt();
        const model::Pos_step p = posStep();
        const model::Ext_step e = extStep();
        return model::R2GTT(std::move(g), p, e);
      }
      case C::R2Diag:
        return model::R2Diag(rr1());
      case C::R2Prod: {
        RR1_rel a = rr1();
        RR1_rel b = rr1();
        return model::R2Prod(std::move(a), std::move(b));
      }
      case C::R2Inv:
        return model::R2Inv(rr2());
      case C::R2Union:
        return two(&model::R2Union);
      case C::R2Inter:
        return two(&model::R2Inter);
      case C::R2Diff:
        return two(&model::R2Diff);
      case C::R2Comp:
        return two(&model::R2Comp);
      case C::R2Eq:
        return model::R2Eq;
      case C::R2Reflc:
        return model::R2Reflc(rr2());
      default:
        break;
      }
      return stepRelation(k, trsList());
    }();
    close();
    return r;
  }

  RR1_rel rr1() {
    Level level(depth_);
    open();
    using C = RR1_rel::Ctor;
    const C k = keyword(rr1Words());
    auto two = [this](RR1_rel (*ctor)(RR1_rel, RR1_rel)) {
      RR1_rel a = rr1();
      RR1_rel b = rr1();
      return ctor(std::move(a), std::move(b));
    };
    RR1_rel s = [&] {
      switch (k) {
      case C::R1Terms:
        return model::R1Terms;
      case C::R1NF:
        return model::R1NF(trsList());
      case C::R1Inf:
        return model::R1Inf(rr2());
      case C::R1Proj: {
        const Int i = projIndex();
        return model::R1Proj(i, rr2());
      }
      case C::R1Union:
        return two(&model::R1Union);
      case C::R1Inter:
        return two(&model::R1Inter);
      case C::R1Diff:
        return two(&model::R1Diff);
      case C::R1Fin:
        break;
      }
      return model::R1Fin(rr2());
    }();
    close();
    return s;
  }

  Formula formula() {
    Level level(depth_);
    open();
    using C = Formula::Ctor;
    const C k = keyword(formulaWords());
    Formula f = [&] {
      switch (k) {
      case C::FRR1: {
        RR1_rel s = relation(seenRr1_, false, &Reader::rr1);
        const Int i = natural();
        return model::FRR1(std::move(s), i);
      }
      case C::FRR2: {
        RR2_rel r = relation(seenRr2_, false, &Reader::rr2);
        const Int i = natural();
        const Int j = natural();
        return model::FRR2(std::move(r), i, j);
      }
      case C::FAnd:
        return model::FAnd(formulas());
      case C::FOr:
        return model::FOr(formulas());
      case C::FNot:
        return model::FNot(formula());
      case C::FExists:
        return model::FExists(formula());
      case C::FForall:
        return model::FForall(formula());
      case C::FTrue:
        return model::FTrue;
      case C::FFalse:
        return model::FFalse;
      case C::FExtendSig: {
        const Int n = natural();
        return model::FExtendSig(formula(), n);
      }
      case C::FRestrict:
        break;
      }
      Formula g = formula();
      return model::FRestrict(std::move(g), naturals(true));
    }();
    close();
    return f;
  }

  // "(", zero or more formulas, ")". The formulas of all open lists share one stack.
  List<Formula> formulas() {
    open();
    const std::size_t base = formulaStack_.size();
    while (next('('))
      formulaStack_.push_back(formula());
    close();
    const auto first = formulaStack_.begin() + static_cast<std::ptrdiff_t>(base);
    List<Formula> fs(std::make_move_iterator(first), std::make_move_iterator(formulaStack_.end()));
    formulaStack_.erase(first, formulaStack_.end());
    return fs;
  }

  Inference inference() {
    Level level(depth_);
    open();
    using C = Inference::Ctor;
    const C k = keyword(inferenceWords());
    Inference inf = [&] {
      switch (k) {
      case C::IRR1: {
        RR1_rel s = relation(seenRr1_, true, &Reader::rr1);
        const Int i = natural();
        return model::IRR1(std::move(s), i);
      }
      case C::IRR2: {
        RR2_rel r = relation(seenRr2_, true, &Reader::rr2);
        const Int i = natural();
        const Int j = natural();
        return model::IRR2(std::move(r), i, j);
      }
      case C::IAnd:
        return model::IAnd(naturals(false));
      case C::IOr:
        return model::IOr(naturals(false));
      case C::INot:
        return model::INot(natural());
      case C::IExists:
        return model::IExists(natural());
      case C::IRename: {
        const Int p = natural();
        return model::IRename(p, naturals(false));
      }
      case C::INNFPlus:
        return model::INNFPlus(natural());
      case C::IRepl:
        break;
      }
      const model::Equivalence e = equivalence();
      List<Int> xs = naturals(true);
      const Int p = natural();
      return model::IRepl(e, std::move(xs), p);
    }();
    close();
    return inf;
  }

  // A relation of a step's inference, with its text. A step that infers a relation atom states
  // that atom as its formula, so the same relation text comes again at once; the same bytes
  // read to the same value, so the formula shares the inference's relation instead of holding
  // an equal copy (the value is equal to the grammar's; only the sharing differs).
  template <class R>
  struct SeenRelation {
    std::string_view text;
    std::optional<R> value;
  };

  // A relation read by `read`; remembered as the step's when `remember`, else taken from the
  // step's remembered relation when the same text stands here.
  template <class R>
  R relation(SeenRelation<R>& seen, bool remember, R (Reader::*read)()) {
    if (!remember && seen.value && static_cast<std::size_t>(end_ - p_) >= seen.text.size() &&
        std::memcmp(p_, seen.text.data(), seen.text.size()) == 0) {
      p_ += seen.text.size();
      spaces();
      return *seen.value;
    }
    const char* begin = p_;
    R r = (this->*read)();
    if (remember) {
      seen.text = std::string_view(begin, static_cast<std::size_t>(closedAt_ - begin));
      seen.value = r;
    }
    return r;
  }

  // The step's index, inference, formula and size forms; every "(" behind the formula begins
  // a size form.
  Step step() {
    seenRr1_.value.reset();
    seenRr2_.value.reset();
    const Int index = natural();
    Inference inf = inference();
    Formula f = formula();
    infos_.clear();
    while (next('(')) {
      open();
      if (!skipLiteral("size")) decline();
      spaces();
      const Int a = natural();
      const Int b = natural();
      const Int c = natural();
      close();
      infos_.push_back(model::Size(a, b, c));
    }
    return Step{index, std::move(inf), std::move(f), List<Info>(infos_.begin(), infos_.end())};
  }

  const char* p_;
  const char* end_;
  int depth_ = 0;
  // Scratch lists, reused: a list of numbers or references never holds another list.
  std::vector<Int> ints_;
  std::vector<Trs> trs_;
  std::vector<Info> infos_;
  std::vector<Formula> formulaStack_;
  // Where the last form read ended, before the white space behind it.
  const char* closedAt_ = nullptr;
  SeenRelation<RR1_rel> seenRr1_;
  SeenRelation<RR2_rel> seenRr2_;
};

} // namespace

std::optional<model::Certificate> readCertificateDirect(std::string_view utf8) {
  try {
    return Reader(utf8).certificate();
  } catch (const Decline&) {
    return std::nullopt;
  }
}

} // namespace quorlin::readers::cert
