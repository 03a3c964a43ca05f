#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

// The file half of the host, shared by PosixHost and by FakeHost (whose files live in a temporary
// directory). Each call has the contract of the Host member of the same name.
namespace tavrin::posix_files {

HostStatus lookUpPath(const std::string& path, bool& isDirectory);
HostStatus listDirectory(const std::string& path, std::vector<std::string>& names);
HostStatus makeDirectory(const std::string& path);
HostStatus openForReading(const std::string& path, std::unique_ptr<ReadStream>& stream);
HostStatus openForReplacing(const std::string& path, std::unique_ptr<WriteStream>& stream);
HostStatus openForAppending(const std::string& path, std::unique_ptr<WriteStream>& stream);

}  // namespace tavrin::posix_files
