// The certificate reader: the whole text of a certificate file into the model's `Certificate`.
//
// A certificate is, after optional white space, zero or more step items, then one claim item,
// then nothing but white space. A step item is "(", the step's index, its inference, its formula
// and zero or more size forms, ")"; a claim item is "(", "empty" or "nonempty", the index of the
// concluding step, ")". The reader gives the numbers no meaning: whether indices are consecutive,
// premises earlier and the concluding index within the steps is the checker's business.
//
// Errors are parse error values (source name, line, column, messages); the caller renders them.
// Run the reader on a text whose source name is "Certificate".
#pragma once

#include "platform/parsing/error.hpp"
#include "platform/parsing/input.hpp"
#include "src/certificate/formulas.hpp"
#include "src/certificate/relations.hpp"
#include "src/certificate/tokens.hpp"

#include <string_view>
#include <utility>
#include <variant>

namespace quorlin::readers {

namespace cert {

// The value of one item: a step, or the claim with the index of the concluding step.
using CertificateItem = std::variant<model::Step, std::pair<model::Claim, Int>>;

// One step: index, inference, formula, size forms.
const Parser<model::Step>& inferenceStep();
// "(", "size", three numbers, ")"; label "Size Info".
const Parser<model::Info>& sizeInfo();
// "empty" or "nonempty", then the index of the concluding step.
const Parser<std::pair<model::Claim, Int>>& claimItem();
// A step (label "Inference Step"), or else a claim.
const Parser<CertificateItem>& certificateItem();
// Parenthesised items up to and including the claim item.
const Parser<model::Certificate>& certificateItems();

} // namespace cert

// The whole certificate: white space, the items, the end of the text.
const parsing::Parser<model::Certificate>& certificate();

// The source name under which a certificate is read.
inline constexpr std::string_view certificateSourceName = "Certificate";

// Runs `certificate` over the input (whose source name is the caller's). The direct reader of
// fast.hpp is tried first; it gives the same value, and leaves every other text to the grammar.
parsing::Result<model::Certificate> parseCertificate(const parsing::Input& input);

// Runs `certificate` over UTF-8 text, with the source name "Certificate". Text that is not
// UTF-8 is a fatal error.
parsing::Result<model::Certificate> parseCertificateText(std::string_view utf8);

} // namespace quorlin::readers
