#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/posix_files.h"
#include "tests/support/null_host.h"

namespace tavrin::testing {

// A host whose files are the real ones, through the same calls as PosixHost's, with a fixed clock
// and a terminal that shows nothing and has no keys: for measuring a step's real reading, and for
// holding the fake's file system to the real one's answers.
class DiskHost final : public NullHost {
 public:
  LocalDateTime now() override { return {1993, 3, 5, 12, 0, 0, 0}; }
  HostStatus lookUpPath(const std::string& path, bool& isDirectory) override {
    return posix_files::lookUpPath(path, isDirectory);
  }
  HostStatus listDirectory(const std::string& path, std::vector<std::string>& names) override {
    return posix_files::listDirectory(path, names);
  }
  HostStatus makeDirectory(const std::string& path) override {
    return posix_files::makeDirectory(path);
  }
  HostStatus openForReading(const std::string& path, std::unique_ptr<ReadStream>& stream) override {
    return posix_files::openForReading(path, stream);
  }
  HostStatus openForReplacing(const std::string& path,
                              std::unique_ptr<WriteStream>& stream) override {
    return posix_files::openForReplacing(path, stream);
  }
  HostStatus openForAppending(const std::string& path, const std::string& copyUpFrom,
                              std::unique_ptr<WriteStream>& stream) override {
    return posix_files::openForAppending(path, copyUpFrom, stream);
  }
};

}  // namespace tavrin::testing
