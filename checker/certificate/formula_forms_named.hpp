// Named merges of ACI formulas that the checker does not call on their own (form_to_aci merges
// inside its walk), kept for tests and callers that want them by name. Defined in
// formula_forms.cpp, beside the merger they share with `form_to_aci`.
#pragma once

#include "checker/certificate/formula_forms.hpp"

namespace quorlin::zep {

// The two merges of form_to_aci on converted operands.
Form_list_aci merge_and_aci(const Form_list_aci& x, const Form_list_aci& y);
Form_list_aci merge_or_aci(const Form_list_aci& x, const Form_list_aci& y);

} // namespace quorlin::zep
