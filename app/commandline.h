// The command line: documents named on it are opened once the program has
// started, and again when another instance hands over its command line.
// A few forms are markers of the programs that start this one, not
// documents. Main thread.
#pragma once

#include <string>
#include <vector>

namespace kiv
{

// Walks the arguments in order: "/sms" and "kft_<n>" end the walk,
// "-psn_<n>_<n>" and any other argument beginning with "-" are skipped, and
// every other argument names a document to open. Answers how many documents
// opened.
int processCommandLine(const std::vector<std::string> &arguments);

// Splits one command line text at white space, keeping text in double
// quotes together (the quotes stay for processCommandLine to remove).
std::vector<std::string> splitCommandLine(const std::string &text);

// A second instance's command line (or documents handed over by the
// system), split and processed.
int anotherInstanceStarted(const std::string &commandLine);

// The arguments joined with one blank; kept for the remote-object server,
// which reads its port after "/sms " in it. Empty until set.
void setJoinedCommandLine(const std::vector<std::string> &arguments);
const char *joinedCommandLine();

} // namespace kiv
