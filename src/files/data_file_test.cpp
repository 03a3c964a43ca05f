#include "files/data_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "host/fake_host.h"

namespace tavrin {
namespace {

// The data drive's c:\tavrin\ in the fake's data home.
const std::filesystem::path kDataDir = "home/.local/share/tavrin";

class DataFileTest : public ::testing::Test {
 protected:
  // The failure a call ended with (no handler is armed, so every failure is untrapped).
  std::optional<UntrappedFailure> failureOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const UntrappedFailure& failure) {
      return failure;
    }
    return std::nullopt;
  }
  std::optional<FailureKind> kindOf(const std::function<void()>& call) {
    auto failure = failureOf(call);
    return failure ? std::optional(failure->kind()) : std::nullopt;
  }

  FakeHost host_;
  ErrorTrap trap_;
  FileNames names_{host_};
  DataFile files_{host_, trap_, names_};
};

TEST_F(DataFileTest, ReadsADataDriveFileLineByLine) {
  host_.writeFile(kDataDir / "Mar.dat", "B0305 one\r\nE0305 two");
  files_.openDataFile("c:\\tavrin\\Mar.dat", FileMode::kReading);
  EXPECT_TRUE(files_.isOpen());
  EXPECT_EQ(files_.readTextLine(), "B0305 one");
  EXPECT_FALSE(files_.atEndOfFile());
  EXPECT_EQ(files_.readTextItem(), "E0305 two");
  EXPECT_TRUE(files_.atEndOfFile());
  EXPECT_EQ(kindOf([&] { files_.readTextLine(); }), FailureKind::kInputPastEndOfFile);
  files_.closeDataFile();
  EXPECT_FALSE(files_.isOpen());
}

// A data file's exact spelling is looked up by opening it; a miss still finds another letter
// case, in the layer that holds it, before a lower layer's exact spelling.
TEST_F(DataFileTest, OpensADataFileByItsExactSpellingAndFallsBackToItsLetterCase) {
  host_.writeFile(kDataDir / "JUL.DAT", "E0701 home");
  host_.writeFile("share/tavrin/Jul.dat", "E0701 installed");
  host_.writeFile("share/tavrin/Aug.dat", "E0801 installed");
  for (const auto& [name, first] : {std::pair{"c:\\tavrin\\Jul.dat", "E0701 home"},
                                    {"c:\\tavrin\\Aug.dat", "E0801 installed"}}) {
    SCOPED_TRACE(name);
    files_.openDataFile(name, FileMode::kReading);
    EXPECT_EQ(files_.readTextLine(), first);
    files_.closeDataFile();
  }
  for (const auto* log : {&host_.pathsLookedUp, &host_.directoriesListed}) {
    for (const std::string& path : *log) {
      EXPECT_EQ(path.find(".dat"), std::string::npos) << "the file itself was looked up: " << path;
    }
  }
}

// What each operation meets in each state of the slot.
struct ModeCase {
  const char* name;
  std::optional<FileMode> mode;  // nullopt: no file open
  std::function<void(DataFile&)> operation;
  std::optional<FailureKind> failure;
};

class ModeRuleTest : public DataFileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeRuleTest, RefusesOperationsTheSlotCannotTake) {
  const ModeCase& c = GetParam();
  host_.writeFile("cwd/f.dat", "x\r\n");
  if (c.mode) files_.openDataFile("f.dat", *c.mode);
  EXPECT_EQ(kindOf([&] { c.operation(files_); }), c.failure);
}

const auto kReadLine = [](DataFile& f) { f.readTextLine(); };
const auto kReadItem = [](DataFile& f) { f.readTextItem(); };
const auto kAtEnd = [](DataFile& f) { f.atEndOfFile(); };
const auto kWriteText = [](DataFile& f) { f.writeTextLine("a"); };
const auto kWriteNumber = [](DataFile& f) { f.writeNumberLine(1); };
const auto kClose = [](DataFile& f) { f.closeDataFile(); };
const auto kOpenAgain = [](DataFile& f) { f.openDataFile("f.dat", FileMode::kReading); };
const auto kOpenEmptyName = [](DataFile& f) { f.openDataFile("", FileMode::kReading); };

INSTANTIATE_TEST_SUITE_P(
    Slot, ModeRuleTest,
    ::testing::Values(
        ModeCase{"NoneReadLine", std::nullopt, kReadLine, FailureKind::kBadFileNameOrNumber},
        ModeCase{"NoneReadItem", std::nullopt, kReadItem, FailureKind::kBadFileNameOrNumber},
        ModeCase{"NoneAtEnd", std::nullopt, kAtEnd, FailureKind::kBadFileNameOrNumber},
        ModeCase{"NoneWriteText", std::nullopt, kWriteText, FailureKind::kBadFileNameOrNumber},
        ModeCase{"NoneWriteNumber", std::nullopt, kWriteNumber, FailureKind::kBadFileNameOrNumber},
        ModeCase{"NoneClose", std::nullopt, kClose, std::nullopt},
        ModeCase{"NoneEmptyName", std::nullopt, kOpenEmptyName, FailureKind::kBadFileNameOrNumber},
        ModeCase{"ReadingWriteText", FileMode::kReading, kWriteText, FailureKind::kBadFileMode},
        ModeCase{"ReadingWriteNumber", FileMode::kReading, kWriteNumber, FailureKind::kBadFileMode},
        ModeCase{"ReadingOpenAgain", FileMode::kReading, kOpenAgain, FailureKind::kFileAlreadyOpen},
        ModeCase{"WritingReadLine", FileMode::kWriting, kReadLine,
                 FailureKind::kInputPastEndOfFile},
        ModeCase{"WritingReadItem", FileMode::kWriting, kReadItem,
                 FailureKind::kInputPastEndOfFile},
        ModeCase{"WritingAtEnd", FileMode::kWriting, kAtEnd, FailureKind::kBadFileMode},
        ModeCase{"WritingOpenAgain", FileMode::kWriting, kOpenAgain, FailureKind::kFileAlreadyOpen},
        ModeCase{"AppendingReadLine", FileMode::kAppending, kReadLine,
                 FailureKind::kInputPastEndOfFile},
        ModeCase{"AppendingAtEnd", FileMode::kAppending, kAtEnd, FailureKind::kBadFileMode},
        ModeCase{"AppendingEmptyName", FileMode::kAppending, kOpenEmptyName,
                 FailureKind::kFileAlreadyOpen}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return param.param.name; });

TEST_F(DataFileTest, WritingReplacesTheFileWhenItIsClosed) {
  host_.writeFile("cwd/tt.log", " 7 \r\n");
  files_.openDataFile("tt.log", FileMode::kWriting);
  files_.writeNumberLine(1);
  EXPECT_EQ(host_.readFile("cwd/tt.log"), " 7 \r\n") << "the old content until the close";
  files_.closeDataFile();
  EXPECT_EQ(host_.readFile("cwd/tt.log"), "\x20\x31\x20\x0d\x0a");

  files_.openDataFile("TT.LOG", FileMode::kWriting);
  files_.writeNumberLine(12);
  files_.writeNumberLine(-3);
  files_.writeTextLine("a, \"b\"\t ");
  files_.writeTextLine("");
  files_.closeDataFile();
  EXPECT_EQ(host_.readFile("cwd/tt.log"), " 12 \r\n-3 \r\na, \"b\"\t \r\n\r\n");
  EXPECT_FALSE(host_.exists(host_.currentDir / "TT.LOG"));
}

TEST_F(DataFileTest, OpeningForWritingEmptiesTheFile) {
  host_.writeFile("cwd/tt.log", "old");
  files_.openDataFile("tt.log", FileMode::kWriting);
  files_.closeDataFile();
  EXPECT_EQ(host_.readFile("cwd/tt.log"), "");
}

TEST_F(DataFileTest, AppendingReachesTheFileAtTheClose) {
  host_.writeFile(kDataDir / "personal.dat", "B0101     Ann\r\n\x1a");
  files_.openDataFile("c:\\tavrin\\PERSONAL.DAT", FileMode::kAppending);
  files_.writeTextLine("S1225     Xmas");
  EXPECT_EQ(host_.readFile(kDataDir / "personal.dat"), "B0101     Ann\r\n\x1a");
  files_.closeAllFiles();
  EXPECT_FALSE(files_.isOpen());
  EXPECT_EQ(host_.readFile(kDataDir / "personal.dat"), "B0101     Ann\r\nS1225     Xmas\r\n");
}

TEST_F(DataFileTest, AppendingToAMissingFileCreatesItAndItsDataDirectory) {
  files_.openDataFile("c:\\tavrin\\personal.dat", FileMode::kAppending);
  files_.writeTextLine("B0109     Ann");
  files_.closeDataFile();
  EXPECT_EQ(host_.readFile(kDataDir / "personal.dat"), "B0109     Ann\r\n");
}

TEST_F(DataFileTest, AFullDiskAtTheCloseKeepsTheOldContentAndClosesTheSlot) {
  for (FileMode mode : {FileMode::kWriting, FileMode::kAppending}) {
    host_.writeFile("cwd/tt.log", " 4 \r\n");
    files_.openDataFile("tt.log", mode);
    files_.writeNumberLine(5);
    host_.failNext(FileCall::kCommit, ENOSPC);
    auto failure = failureOf([&] { files_.closeDataFile(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), FailureKind::kDiskFull);
    EXPECT_EQ(failure->location(), "closeDataFile tt.log");
    EXPECT_FALSE(files_.isOpen());
    EXPECT_EQ(host_.readFile("cwd/tt.log"), " 4 \r\n");
    EXPECT_EQ(host_.entriesIn(host_.currentDir).size(), 1u) << "no temporary file left behind";
  }
}

TEST_F(DataFileTest, AFullDiskWhileWritingIsDiskFull) {
  files_.openDataFile("tt.log", FileMode::kWriting);
  host_.failNext(FileCall::kWrite, EDQUOT);
  EXPECT_EQ(kindOf([&] { files_.writeTextLine("x"); }), FailureKind::kDiskFull);
  EXPECT_TRUE(files_.isOpen());
}

TEST_F(DataFileTest, ADeviceIsNoDataFile) {
  // /dev/full would take an append and refuse its write; it is refused at the open instead, in
  // every mode, and the slot stays free.
  host_.makeSpecialFile("/dev/full", FakeHost::NodeKind::kDevice);
  for (FileMode mode : {FileMode::kReading, FileMode::kWriting, FileMode::kAppending}) {
    EXPECT_EQ(kindOf([&] { files_.openDataFile("/dev/full", mode); }),
              FailureKind::kPathFileAccessError);
    EXPECT_FALSE(files_.isOpen());
  }
}

struct OpenErrorCase {
  const char* name;
  FileCall operation;  // the FakeHost call that fails
  FileMode mode;
  HostStatus error;
  FailureKind failure;
};

class OpenErrorTest : public DataFileTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(OpenErrorTest, HostErrorsBecomeTheProgramsFailures) {
  const OpenErrorCase& c = GetParam();
  host_.writeFile("cwd/f.dat", "x");
  host_.failNext(c.operation, c.error);
  auto failure = failureOf([&] { files_.openDataFile("f.dat", c.mode); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), c.failure);
  EXPECT_EQ(failure->location(), "openDataFile f.dat");
  EXPECT_FALSE(files_.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Host, OpenErrorTest,
    ::testing::Values(OpenErrorCase{"ReadAccess", FileCall::kOpenForReading, FileMode::kReading,
                                    EACCES, FailureKind::kPermissionDenied},
                      OpenErrorCase{"ReadOnlyFileSystem", FileCall::kOpenForReplacing,
                                    FileMode::kWriting, EROFS, FailureKind::kPermissionDenied},
                      OpenErrorCase{"AppendAccess", FileCall::kOpenForAppending,
                                    FileMode::kAppending, EACCES, FailureKind::kPermissionDenied},
                      OpenErrorCase{"TooMany", FileCall::kOpenForReading, FileMode::kReading,
                                    EMFILE, FailureKind::kTooManyFiles},
                      OpenErrorCase{"DirectoryGoneWhileWriting", FileCall::kOpenForReplacing,
                                    FileMode::kWriting, ENOENT, FailureKind::kPathNotFound},
                      OpenErrorCase{"FileGoneWhileReading", FileCall::kOpenForReading,
                                    FileMode::kReading, ENOENT, FailureKind::kFileNotFound},
                      OpenErrorCase{"OtherError", FileCall::kOpenForReading, FileMode::kReading,
                                    EISDIR, FailureKind::kPathFileAccessError}),
    [](const ::testing::TestParamInfo<OpenErrorCase>& param) { return param.param.name; });

TEST_F(DataFileTest, NameFailuresNameTheStepAndTheFile) {
  auto failure = failureOf([&] { files_.openDataFile("c:\\tavrin\\Jan.dat", FileMode::kReading); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::kPathNotFound);
  EXPECT_EQ(failure->location(), "openDataFile c:\\tavrin\\Jan.dat");

  EXPECT_EQ(kindOf([&] { files_.openDataFile("nodir\\tt.log", FileMode::kWriting); }),
            FailureKind::kPathNotFound);
  EXPECT_FALSE(host_.exists(host_.currentDir / "nodir"));
}

TEST_F(DataFileTest, ReadAndWriteFailuresNameTheStepAndTheOpenFile) {
  EXPECT_EQ(failureOf([&] { files_.readTextLine(); })->location(), "readTextLine");
  host_.writeFile(kDataDir / "Mar.dat", "one\r\n");
  files_.openDataFile("c:\\tavrin\\Mar.dat", FileMode::kReading);
  EXPECT_EQ(failureOf([&] { files_.writeTextLine("x"); })->location(),
            "writeTextLine c:\\tavrin\\Mar.dat");
  files_.readTextLine();
  EXPECT_EQ(failureOf([&] { files_.readTextItem(); })->location(),
            "readTextItem c:\\tavrin\\Mar.dat");
  files_.closeDataFile();
  files_.openDataFile("tt.log", FileMode::kWriting);
  EXPECT_EQ(failureOf([&] { files_.atEndOfFile(); })->location(), "atEndOfFile tt.log");
}

TEST_F(DataFileTest, LinesReadIntoOneStringReplaceEachOther) {
  std::string line = "stale";
  EXPECT_EQ(kindOf([&] { files_.readTextLine(line); }), FailureKind::kBadFileNameOrNumber);
  EXPECT_EQ(line, "");
  host_.writeFile("cwd/f.dat", "a long first line\r\nb");
  files_.openDataFile("f.dat", FileMode::kReading);
  files_.readTextLine(line);
  EXPECT_EQ(line, "a long first line");
  files_.readTextLine(line);
  EXPECT_EQ(line, "b");
  auto failure = failureOf([&] { files_.readTextLine(line); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::kInputPastEndOfFile);
  EXPECT_EQ(failure->location(), "readTextLine f.dat");
}

TEST_F(DataFileTest, ClosingWithoutACloseDropsTheWrites) {
  host_.writeFile("cwd/tt.log", "old");
  {
    DataFile files(host_, trap_, names_);
    files.openDataFile("tt.log", FileMode::kWriting);
    files.writeTextLine("new");
  }
  EXPECT_EQ(host_.readFile("cwd/tt.log"), "old");
}

}  // namespace
}  // namespace tavrin
