// The command-line driver: one whole invocation of quorlin, from the argument list to the exit
// status, without leaving the process.
//
// A run reads its inputs in a fixed order (certificate file opened, answer, rewrite-system
// files, formula, certificate text), translates them into the checker's model, calls the
// certificate checker once and prints one verdict line. The first fault met ends the run:
// usage and answer faults on `out`, fatal errors as "<program>: <message>" on `err`.
//
// The whole run executes on a thread with a large stack (the parsing layer's worker), so deep
// inputs that the readers accept are also translated, checked and freed there.
#pragma once

#include "checker/certificate/checker.hpp"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quorlin::driver {

// The texts the program prints.
inline constexpr const char* usageLine = "Usage: ./quorlin ANSWER FORMULA CERTIFICAT TRS_FILES..";
inline constexpr const char* answerMessage = "ANSWER must be either YES or NO";

// One invocation. `args` is the whole argument vector, the program's path first (as argv):
// args[1] ANSWER, args[2] FORMULA, args[3] CERTIFICATE, args[4...] rewrite-system files.
// Returns the exit status: 0 after the usage line or a verdict, 1 after a bad answer or a
// fatal error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same run over texts held in memory instead of files (for fuzzing and tests): the
// certificate text and one text per rewrite system, each with the source name its errors
// carry. The program's name for fatal errors is `program`. An absent certificate text stands
// for a certificate file that cannot be opened (reported as a missing file of that name).
struct TextFile {
  std::string name;
  std::optional<std::string> text; // absent: the file cannot be opened
};
int runTexts(const std::string& program, const std::string& answer, const std::string& formula,
             const TextFile& certificate, const std::vector<TextFile>& trsFiles, std::ostream& out,
             std::ostream& err);
// The same run with the checker's options (for tests that hold the replay's constructions to the
// reference ones); the overload above runs with the default options.
int runTexts(const std::string& program, const std::string& answer, const std::string& formula,
             const TextFile& certificate, const std::vector<TextFile>& trsFiles, std::ostream& out,
             std::ostream& err, const zep::Check_options& options);

} // namespace quorlin::driver
