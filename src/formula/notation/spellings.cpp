#include "src/formula/notation/spellings.hpp"

#include <array>

// Non-ASCII characters are written as universal character names so that the
// exact code points are visible in the source:
//   \u2203 exists   \u2200 for all   \u21D4 iff        \u21D2 implies
//   \u2228 or       \u2227 and       \u00AC not        \u2192 right arrow
//   \u2190 left arrow  \u2194 two-way arrow  \u21FB / \u21FA parallel arrows
//   \u2191 up arrow    \u2193 down arrow     \u03B5 epsilon  \u2304 down arrowhead

namespace quorlin::notation::spelling {
namespace {

template <std::size_t N>
using Words = std::array<std::string_view, N>;

constexpr Words<1> leftBracketWords{"["};
constexpr Words<1> commaWords{","};
constexpr Words<1> rightBracketWords{"]"};
constexpr Words<1> leftParenWords{"("};
constexpr Words<1> rightParenWords{")"};

constexpr Words<2> existsWords{"exists", "\u2203"};
constexpr Words<2> forallWords{"forall", "\u2200"};

constexpr Words<2> equivalenceWords{"<=>", "\u21D4"};
constexpr Words<2> implicationWords{"=>", "\u21D2"};
constexpr Words<2> disjunctionWords{"|", "\u2228"};
constexpr Words<2> conjunctionWords{"&", "\u2227"};
constexpr Words<2> negationWords{"~", "\u00AC"};

constexpr Words<2> stepArrowWords{"->", "\u2192"};
constexpr Words<2> parallelArrowWords{"-||->", "\u21FB"};

constexpr Words<1> crWords{"CR"}, wcrWords{"WCR"}, scrWords{"SCR"}, nfpWords{"NFP"}, unWords{"UN"},
    uncWords{"UNC"}, snWords{"SN"}, wnWords{"WN"}, nfWords{"NF"}, infWords{"Inf"}, finWords{"Fin"},
    diamondWords{"diamond"}, comWords{"Com"}, lcomWords{"LCom"};
constexpr Words<1> gcrWords{"GCR"}, gwcrWords{"GWCR"}, gscrWords{"GSCR"}, gnfpWords{"GNFP"},
    gunWords{"GUN"}, guncWords{"GUNC"}, gdiamondWords{"Gdiamond"}, gcomWords{"GCom"},
    glcomWords{"GLCom"};

// Relation operators, one array per row of the operator table. Forward
// operators are arrow, position mark, repetition mark; inverse operators the
// same marks mirrored in front of the inverse arrow. Longer spellings come
// before their prefixes, which is what makes the first match the longest.
constexpr Words<4> op01{"->e+", "->\u03B5+", "\u2192e+", "\u2192\u03B5+"};
constexpr Words<4> op02{"->e*", "->\u03B5*", "\u2192e*", "\u2192\u03B5*"};
constexpr Words<4> op03{"->e=", "->\u03B5=", "\u2192e=", "\u2192\u03B5="};
constexpr Words<4> op04{"->e", "->\u03B5", "\u2192e", "\u2192\u03B5"};
constexpr Words<4> op05{"->be+", "->\u2304\u03B5+", "\u2192be+", "\u2192\u2304\u03B5+"};
constexpr Words<4> op06{"->be*", "->\u2304\u03B5*", "\u2192be*", "\u2192\u2304\u03B5*"};
constexpr Words<4> op07{"->be=", "->\u2304\u03B5=", "\u2192be=", "\u2192\u2304\u03B5="};
constexpr Words<4> op08{"->be", "->\u2304\u03B5", "\u2192be", "\u2192\u2304\u03B5"};
constexpr Words<2> op09{"->+", "\u2192+"};
constexpr Words<2> op10{"->*", "\u2192*"};
constexpr Words<2> op11{"->=", "\u2192="};
constexpr Words<2> op12{"->!", "\u2192!"};
constexpr Words<2> op13{"->", "\u2192"};
constexpr Words<2> op14{"-||->", "\u21FB"};
constexpr Words<2> op15{"<->*", "\u2194*"};
constexpr Words<2> op16{"<->", "\u2194"};
constexpr Words<4> op17{"+e<-", "+\u03B5<-", "+e\u2190", "+\u03B5\u2190"};
constexpr Words<4> op18{"*e<-", "*\u03B5<-", "*e\u2190", "*\u03B5\u2190"};
constexpr Words<4> op19{"=e<-", "=\u03B5<-", "=e\u2190", "=\u03B5\u2190"};
constexpr Words<4> op20{"e<-", "\u03B5<-", "e\u2190", "\u03B5\u2190"};
constexpr Words<4> op21{"+be<-", "+\u2304\u03B5<-", "+be\u2190", "+\u2304\u03B5\u2190"};
constexpr Words<4> op22{"*be<-", "*\u2304\u03B5<-", "*be\u2190", "*\u2304\u03B5\u2190"};
constexpr Words<4> op23{"=be<-", "=\u2304\u03B5<-", "=be\u2190", "=\u2304\u03B5\u2190"};
constexpr Words<4> op24{"be<-", "\u2304\u03B5<-", "be\u2190", "\u2304\u03B5\u2190"};
constexpr Words<2> op25{"+<-", "+\u2190"};
constexpr Words<2> op26{"*<-", "*\u2190"};
constexpr Words<2> op27{"=<-", "=\u2190"};
constexpr Words<4> op28{"!<-", "!\u2190", "<-!", "\u2190!"};
constexpr Words<2> op29{"<-||-", "\u21FA"};
constexpr Words<2> op30{"<-", "\u2190"};
constexpr Words<2> op31{"join", "\u2193"};
constexpr Words<2> op32{"meet", "\u2191"};
constexpr Words<1> op33{"="};

constexpr std::array<SpellingList, relationOperatorRows> operatorRows{
    op01, op02, op03, op04, op05, op06, op07, op08, op09, op10, op11,
    op12, op13, op14, op15, op16, op17, op18, op19, op20, op21, op22,
    op23, op24, op25, op26, op27, op28, op29, op30, op31, op32, op33};

} // namespace

const SpellingList leftBracket{leftBracketWords};
const SpellingList comma{commaWords};
const SpellingList rightBracket{rightBracketWords};
const SpellingList leftParen{leftParenWords};
const SpellingList rightParen{rightParenWords};

const SpellingList exists{existsWords};
const SpellingList forall{forallWords};

const SpellingList equivalence{equivalenceWords};
const SpellingList implication{implicationWords};
const SpellingList disjunction{disjunctionWords};
const SpellingList conjunction{conjunctionWords};
const SpellingList negation{negationWords};

const SpellingList stepArrow{stepArrowWords};
const SpellingList parallelArrow{parallelArrowWords};

const SpellingList kwCR{crWords}, kwWCR{wcrWords}, kwSCR{scrWords}, kwNFP{nfpWords}, kwUN{unWords},
    kwUNC{uncWords}, kwSN{snWords}, kwWN{wnWords}, kwNF{nfWords}, kwInf{infWords}, kwFin{finWords},
    kwDiamond{diamondWords}, kwCom{comWords}, kwLCom{lcomWords};
const SpellingList kwGCR{gcrWords}, kwGWCR{gwcrWords}, kwGSCR{gscrWords}, kwGNFP{gnfpWords},
    kwGUN{gunWords}, kwGUNC{guncWords}, kwGDiamond{gdiamondWords}, kwGCom{gcomWords},
    kwGLCom{glcomWords};

const std::span<const SpellingList, relationOperatorRows> relationOperators{operatorRows};

} // namespace quorlin::notation::spelling
