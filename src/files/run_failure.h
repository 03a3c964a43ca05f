#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The three things a run throws: a failing step (FileError), a failure that no trap caught
// (UntrappedFailure), and the end of the run (RunEnded).
namespace tavrin {

// The kinds of failure a step can meet; each has its fixed message text.
enum class FailureKind {
  kFileNotFound,
  kPathNotFound,
  kBadFileName,
  kBadFileNameOrNumber,
  kFileAlreadyOpen,
  kBadFileMode,
  kInputPastEndOfFile,
  kPermissionDenied,
  kPathFileAccessError,
  kTooManyFiles,
  kDiskFull,
  kDiskNotReady,
  kDiskMediaError,
  kDeviceIoError,
  kIllegalFunctionCall,
};

// The message text of a failure kind, as the untrapped-failure report shows it.
std::string_view failureMessage(FailureKind kind);

// A step failed. `location` names the step (and the file, where there is one) for the report.
class FileError : public std::runtime_error {
 public:
  FileError(FailureKind kind, std::string location)
      : std::runtime_error(std::string(failureMessage(kind))),
        kind_(kind),
        location_(std::move(location)) {}
  FailureKind kind() const { return kind_; }
  const std::string& location() const { return location_; }

 private:
  FailureKind kind_;
  std::string location_;
};

// A failure that no handler caught, or that happened while a handler ran; it unwinds to the top
// of the run, which writes the report. A Control-C during line input is one too: its report
// ("*Break*") is already on the screen, so it carries no kind.
class UntrappedFailure {
 public:
  // A failed step that no handler took.
  explicit UntrappedFailure(const FileError& error)
      : isBreak_(false), kind_(error.kind()), location_(error.location()) {}
  // The run was broken off by Control-C.
  static UntrappedFailure brokenOff() { return UntrappedFailure(); }

  bool isBreak() const { return isBreak_; }
  FailureKind kind() const { return kind_; }
  const std::string& location() const { return location_; }

 private:
  UntrappedFailure() : isBreak_(true), kind_(FailureKind::kIllegalFunctionCall) {}
  bool isBreak_;
  FailureKind kind_;
  std::string location_;
};

// The exit status of a run that ended as it should, and of one that ended on a failure (the
// missing-data-file message, the untrapped-failure report, "*Break*", a refused input line).
inline constexpr int kNormalEndStatus = 0;
inline constexpr int kFailedEndStatus = 1;

// The run is over: unwinds to the top of the run, where open files are closed and the terminal is
// given back. Deliberately not a std::exception, so that no generic handler swallows it.
struct RunEnded {
  int exitStatus = kNormalEndStatus;
};

}  // namespace tavrin
