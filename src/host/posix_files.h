#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

// The file half of the host, shared by PosixHost and by FakeHost (whose files live in a temporary
// directory). Each call has the contract of the Host member of the same name.
namespace tavrin::posix_files {

// Writes all of `bytes` at the descriptor's position, again after a signal interrupts: 0, or the
// errno of the write that failed (EIO for one that took nothing).
HostStatus writeAll(int fd, std::string_view bytes);

HostStatus lookUpPath(const std::string& path, bool& isDirectory);
HostStatus listDirectory(const std::string& path, std::vector<std::string>& names);
HostStatus makeDirectory(const std::string& path);
HostStatus openForReading(const std::string& path, std::unique_ptr<ReadStream>& stream);
HostStatus openForReplacing(const std::string& path, std::unique_ptr<WriteStream>& stream);

// Takes an exclusive advisory lock on an open file, waiting for it: 0, or an errno (ENOLCK where
// the file system has no locks, which an append takes as leave to go on without one).
using LockFile = std::function<HostStatus(int fd)>;
HostStatus lockExclusive(int fd);

// Appends as Host::openForAppending does, its lock taken by `lock`: tests put a file system
// without locks in its place.
HostStatus openForAppending(const std::string& path, const std::string& copyUpFrom,
                            std::unique_ptr<WriteStream>& stream,
                            const LockFile& lock = lockExclusive);

}  // namespace tavrin::posix_files
