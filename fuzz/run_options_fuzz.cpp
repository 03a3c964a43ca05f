// Reads arbitrary command tails and environments, on any date the clock can give, into the run
// options, from one raw line and from separate arguments, and checks what holds for any of them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_options.h"
#include "fuzz_support.h"

namespace {

using tavrin::fuzz::check;

// Separates the parts of the input: the command line, the date, then environment entries.
constexpr char kPartBreak = '\x01';

std::vector<std::string> splitParts(std::string_view input) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = input.find(kPartBreak, start);
    parts.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// The data directory a tail without "P=" leaves: the first TAVRIN= entry, or the default.
std::string dataDirOfEnvironment(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    if (upper(std::string_view(entry).substr(0, 7)) == "TAVRIN=") return entry.substr(7) + "\\";
  }
  return tavrin::kDefaultDataDir;
}

// A date the clock can give, 1980 to 2099, from the first three bytes of a part; 5 March 1993
// for a part too short.
tavrin::CalendarDate dateOf(std::string_view part) {
  if (part.size() < 3) return {1993, 3, 5};
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(part[at]); };
  return {1980 + byte(0) % 120, 1 + byte(1) % 12, 1 + byte(2) % 31};
}

void checkOptions(const std::string& commandLine, const std::vector<std::string>& environment,
                  const tavrin::CalendarDate& date) {
  const tavrin::RunOptions options = tavrin::readRunOptions(commandLine, environment, date);
  const std::string& tail = options.commandTail;

  // The tail is the line after its leading blanks, cut at a CR or NUL, in upper case.
  for (char c : tail) check(!(c >= 'a' && c <= 'z') && c != '\r' && c != '\0');
  check(tail.empty() || tail.front() != ' ');
  const std::size_t start = commandLine.find_first_not_of(' ');
  if (start == std::string::npos) {
    check(tail.empty());
  } else {
    check(upper(commandLine).compare(start, tail.size(), tail) == 0);
    const std::size_t end = start + tail.size();
    check(end == commandLine.size() || commandLine[end] == '\r' || commandLine[end] == '\0');
  }

  check(!options.dataDir.empty() && options.dataDir.back() == '\\');
  const std::size_t lastP = tail.rfind("P=");
  if (lastP == std::string::npos) {
    check(options.dataDir == dataDirOfEnvironment(environment));
  } else {
    // The last "P=" takes everything after it, unchanged.
    check(options.dataDir == tail.substr(lastP + 2) + "\\");
  }

  check(options.dateKey().size() <= 4);
  check(options.dateOverride.has_value() == tail.starts_with("D="));
  if (options.dateOverride) {
    check(options.dateKey() == tail.substr(2, 4));
  } else {
    // MMDD: the month and the day as two digits each.
    const std::string expected = {
        static_cast<char>('0' + date.month / 10), static_cast<char>('0' + date.month % 10),
        static_cast<char>('0' + date.day / 10), static_cast<char>('0' + date.day % 10)};
    check(options.dateKey() == expected);
  }

  check(options.featureSelector.has_value() == tail.starts_with("/"));
  check(options.featureSelector.value_or("").size() <= 2);
  check(options.addMode == tail.starts_with("ADD"));
  // Each of these must begin the tail, so at most one of them can take effect.
  check(int{options.dateOverride.has_value()} + int{options.featureSelector.has_value()} +
            int{options.addMode} <=
        1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts =
      splitParts(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& commandLine = parts[0];
  const tavrin::CalendarDate date = dateOf(parts.size() > 1 ? parts[1] : std::string());
  const std::vector<std::string> environment(parts.size() > 2 ? parts.begin() + 2 : parts.end(),
                                             parts.end());
  checkOptions(commandLine, environment, date);

  // The same line as separate arguments, split at its blanks: joining them gives it back.
  std::vector<std::string> arguments;
  std::size_t from = 0;
  while (true) {
    const std::size_t blank = commandLine.find(' ', from);
    arguments.push_back(
        commandLine.substr(from, blank == std::string::npos ? blank : blank - from));
    if (blank == std::string::npos) break;
    from = blank + 1;
  }
  const std::string joined = tavrin::commandTailFromArguments(arguments);
  check(joined == commandLine);
  checkOptions(joined, environment, date);
  check(tavrin::commandTailFromArguments({}).empty());
  return 0;
}
