// All tuples over a signature and the complement.
#pragma once

#include "base/fset.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/values/terms.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin::zep::dense {

// All n-tuples over the signature (n = 0: the truth value true).
Dense_ta all_tuples(const FSet<Signature_entry>& sig, const std::shared_ptr<Symbol_table>& table,
                    std::uint32_t n);
// The tuples over the signature that A rejects (no epsilon pairs).
Dense_ta complement(const FSet<Signature_entry>& sig, const Dense_ta& a);
} // namespace quorlin::zep::dense
