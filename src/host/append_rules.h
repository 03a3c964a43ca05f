#pragma once

#include <cerrno>
#include <cstddef>

#include "host/host_status.h"

namespace tavrin {

// The bytes a data file's reader and its appenders must agree on, and when an append may go on
// without its lock. The reader stops at the end-of-data byte; an append writes over it, so a file
// read after any number of appends still reads as its lines.

// The byte that ends a data file's data: reading takes nothing from it on, and an append writes
// over the first one among the file's last bytes, so the two must agree on it.
inline constexpr char kEndOfData = 26;
// How far back from the end of a file an append looks for the kEndOfData it writes over.
inline constexpr std::size_t kAppendScanLength = 128;

// Whether an append's lock failure means the file system keeps no locks at all, so that the
// append goes on without one rather than failing.
inline bool meansNoLocks(HostStatus status) {
  return status == ENOLCK || status == EOPNOTSUPP || status == ENOSYS;
}

}  // namespace tavrin
