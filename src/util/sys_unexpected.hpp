// A parser that fails at a position chosen by the caller, for faults a grammar recognises only
// after it has read past them (an unbound variable name, say).
#pragma once

#include "platform/parsing/parser.hpp"

#include <string>
#include <utility>

namespace quorlin::readers {

// Fails at once, consuming nothing and not looking at the input, as a failure after consuming
// input: its error is exactly `pos` with the one system-unexpected message `text` (an empty text
// renders as "end of input"). Only a backtracking unit around it turns it into a failure
// without consuming input.
template <class T>
parsing::Parser<T> sysUnexpectedAt(parsing::SourcePos pos, std::string text) {
  return parsing::failAt<T>(std::move(pos), parsing::MessageKind::SysUnexpected, std::move(text));
}

} // namespace quorlin::readers
