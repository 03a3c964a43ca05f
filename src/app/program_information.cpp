#include "app/program_information.h"

#ifndef TAVRIN_VERSION
#error "TAVRIN_VERSION must be defined by the build"
#endif

namespace tavrin {
namespace {

constexpr const char* kUsage =
    "Usage: tavrin [D=MMDD | /NN | /RR | ADD] [P=DIRECTORY]\n"
    "Shows today's page of anniversaries, then one featured list; ADD appends a line\n"
    "to your personal file of dates.\n"
    "\n"
    "  D=MMDD        the page for another day (at the start of the tail)\n"
    "  /NN           featured list NN (01 to 16, 00 for none); /RR a random one\n"
    "  ADD           read one line and append it to personal.dat\n"
    "  P=DIRECTORY   read the data files from DIRECTORY (the rest of the tail)\n"
    "  -h, --help    show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "The words form one tail, read in any letter case; others are ignored.\n"
    "Environment: TAVRIN=DIRECTORY names the data directory (P= wins over it);\n"
    "NO_COLOR turns the colours off.\n"
    "Files: Jan.dat ... Dec.dat and personal.dat in the data directory, by default\n"
    "~/.local/share/tavrin/ over the installed data; tt.log in the current directory\n"
    "keeps the next featured list.\n"
    "Exit status: 0 for a normal end, 1 when a failure ended the run.\n"
    "The manual page has the details: man tavrin\n";

}  // namespace

std::optional<std::string> programInformation(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  const std::string& first = arguments.front();
  if (first == "--help" || first == "-h") return std::string(kUsage);
  if (first == "--version") return std::string("tavrin ") + TAVRIN_VERSION + "\n";
  return std::nullopt;
}

}  // namespace tavrin
