#include "base/run_failure.h"

#include <cerrno>

namespace tavrin {

std::string_view failureMessage(FailureKind kind) {
  switch (kind) {
    case FailureKind::kFileNotFound:
      return "File not found";
    case FailureKind::kPathNotFound:
      return "Path not found";
    case FailureKind::kBadFileName:
      return "Bad file name";
    case FailureKind::kBadFileNameOrNumber:
      return "Bad file name or number";
    case FailureKind::kFileAlreadyOpen:
      return "File already open";
    case FailureKind::kBadFileMode:
      return "Bad file mode";
    case FailureKind::kInputPastEndOfFile:
      return "Input past end of file";
    case FailureKind::kPermissionDenied:
      return "Permission denied";
    case FailureKind::kPathFileAccessError:
      return "Path/File access error";
    case FailureKind::kTooManyFiles:
      return "Too many files";
    case FailureKind::kDiskFull:
      return "Disk full";
    case FailureKind::kDiskNotReady:
      return "Disk not ready";
    case FailureKind::kDiskMediaError:
      return "Disk-media error";
    case FailureKind::kDeviceIoError:
      return "Device I/O error";
    case FailureKind::kIllegalFunctionCall:
      return "Illegal function call";
  }
  return "Illegal function call";
}

std::string failureReason(FailureKind kind, const std::string& path) {
  // A path below the current directory reads as a user types one, without the "./" that the
  // host puts in front of it.
  std::string reason = path.starts_with("./") ? path.substr(2) : path;
  if (!reason.empty()) reason += ": ";
  reason += failureMessage(kind);
  return reason;
}

FailureKind failureForErrno(int error) {
  switch (error) {
    case ENOENT:
      return FailureKind::kFileNotFound;
    case ENOTDIR:
      return FailureKind::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return FailureKind::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureKind::kDiskFull;
    case EMFILE:
    case ENFILE:
      return FailureKind::kTooManyFiles;
    case EIO:
      return FailureKind::kDeviceIoError;
    case ENAMETOOLONG:
      return FailureKind::kBadFileName;
    default:
      return FailureKind::kPathFileAccessError;
  }
}

FailureKind failureForErrnoCreating(int error) {
  return error == ENOENT ? FailureKind::kPathNotFound : failureForErrno(error);
}

}  // namespace tavrin
