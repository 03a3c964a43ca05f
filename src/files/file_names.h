#pragma once

#include <string>

#include "console/run_failure.h"
#include "host/host.h"

namespace tavrin {

// Maps the program's DOS-style names onto host paths. A name with a drive letter lies on the data
// drive: below the user's data home ($XDG_DATA_HOME, default ~/.local/share), layered for reading
// over each directory of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) and then the
// installed share directory. A name that begins with a separator is an absolute host path; any
// other name is relative to the current directory. Each part is matched without regard to letter
// case, an exact match first.
class FileNames {
 public:
  explicit FileNames(Host& host);

  // The host path of an existing file to read. Throws FileError: "Bad file name", "Bad file name
  // or number" (empty name), "Path not found", "File not found".
  std::string pathForReading(const std::string& name) const;
  // The host path of a file to create or write. On the data drive the data home's missing
  // directories are created; elsewhere a missing directory is "Path not found".
  std::string pathForWriting(const std::string& name) const;

 private:
  Host& host_;
};

// The failure kind for a host errno, for the step of the given kind.
FailureKind failureForErrno(int error);

}  // namespace tavrin
