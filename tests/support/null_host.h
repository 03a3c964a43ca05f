#pragma once

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace tavrin::testing {

// A host that has nothing: no clock, no keys, no files. Tests and fuzz targets override
// what they use.
class NullHost : public Host {
 public:
  LocalDateTime now() override { return {}; }
  std::vector<std::string> arguments() override { return {}; }
  std::vector<std::string> environment() override { return {}; }
  std::string currentDirectory() override { return "/"; }
  std::string installedShareDirectory() override { return {}; }
  void present(const ScreenImage&, PresentReason) override {}
  void beep() override {}
  std::optional<Key> pollKey() override { return std::nullopt; }
  std::optional<Key> waitKey() override { return std::nullopt; }
  void discardTypeahead() override {}
  void pause(std::chrono::milliseconds) override {}
  HostStatus lookUpPath(const std::string&, bool&) override { return ENOSYS; }
  HostStatus listDirectory(const std::string&, std::vector<std::string>&) override {
    return ENOSYS;
  }
  HostStatus makeDirectory(const std::string&) override { return ENOSYS; }
  HostStatus openForReading(const std::string&, std::unique_ptr<ReadStream>&) override {
    return ENOSYS;
  }
  HostStatus openForReplacing(const std::string&, std::unique_ptr<WriteStream>&) override {
    return ENOSYS;
  }
  HostStatus openForAppending(const std::string&, const std::string&,
                              std::unique_ptr<WriteStream>&) override {
    return ENOSYS;
  }
};

}  // namespace tavrin::testing
