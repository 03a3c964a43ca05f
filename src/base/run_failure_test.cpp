#include "base/run_failure.h"

#include <cerrno>
#include <utility>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(FailureForErrnoTest, MapsHostErrorsOntoTheProgramsTexts) {
  const std::pair<int, FailureKind> cases[] = {
      {ENOENT, FailureKind::kFileNotFound},       {ENOTDIR, FailureKind::kPathNotFound},
      {EACCES, FailureKind::kPermissionDenied},   {EPERM, FailureKind::kPermissionDenied},
      {EROFS, FailureKind::kPermissionDenied},    {ENOSPC, FailureKind::kDiskFull},
      {EDQUOT, FailureKind::kDiskFull},           {EMFILE, FailureKind::kTooManyFiles},
      {ENFILE, FailureKind::kTooManyFiles},       {EIO, FailureKind::kDeviceIoError},
      {ENAMETOOLONG, FailureKind::kBadFileName},  {EISDIR, FailureKind::kPathFileAccessError},
      {ELOOP, FailureKind::kPathFileAccessError}, {EFBIG, FailureKind::kDiskFull},
  };
  for (const auto& [error, kind] : cases) EXPECT_EQ(failureForErrno(error), kind) << error;
}

TEST(FailureForErrnoTest, CreatingReadsAMissingEntryAsAMissingDirectory) {
  EXPECT_EQ(failureForErrnoCreating(ENOENT), FailureKind::kPathNotFound);
  for (int error : {ENOTDIR, EACCES, ENOSPC, EIO, EISDIR}) {
    EXPECT_EQ(failureForErrnoCreating(error), failureForErrno(error)) << error;
  }
}

}  // namespace
}  // namespace tavrin
