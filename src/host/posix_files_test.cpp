#include "host/posix_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>

#include "host/fake_host.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

class PosixFilesTest : public ::testing::Test {
 protected:
  std::string path(const std::string& relative) const { return (host_.root() / relative).string(); }
  std::string readAll(const std::string& relative) {
    std::unique_ptr<ReadStream> stream;
    EXPECT_EQ(posix_files::openForReading(path(relative), stream), 0);
    std::string content;
    char buffer[7];  // small, so that reads stop in the middle of the data
    for (;;) {
      std::size_t got = 0;
      EXPECT_EQ(stream->read(buffer, sizeof buffer, got), 0);
      if (got == 0) return content;
      content.append(buffer, got);
    }
  }
  // The entries of a directory below the root, sorted.
  std::vector<std::string> entries(const std::string& relative) {
    std::vector<std::string> names;
    EXPECT_EQ(posix_files::listDirectory(path(relative), names), 0);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Appends `bytes` in one append session.
  HostStatus append(const std::string& relative, const std::string& bytes) {
    std::unique_ptr<WriteStream> stream;
    if (HostStatus status = posix_files::openForAppending(path(relative), stream)) return status;
    if (HostStatus status = stream->write(bytes)) return status;
    return stream->commit();
  }

  FakeHost host_;
};

TEST_F(PosixFilesTest, ListsNamesWithoutDotEntriesAndReportsErrnos) {
  host_.writeFile("dir/b.dat", "");
  host_.writeFile("dir/A.DAT", "");
  fs::create_directory(host_.root() / "dir/sub");
  EXPECT_EQ(entries("dir"), (std::vector<std::string>{"A.DAT", "b.dat", "sub"}));

  std::vector<std::string> names;
  EXPECT_EQ(posix_files::listDirectory(path("missing"), names), ENOENT);
  EXPECT_EQ(posix_files::listDirectory(path("dir/b.dat"), names), ENOTDIR);
}

TEST_F(PosixFilesTest, MakesOneDirectoryAtATime) {
  EXPECT_EQ(posix_files::makeDirectory(path("new")), 0);
  EXPECT_TRUE(fs::is_directory(host_.root() / "new"));
  EXPECT_EQ(posix_files::makeDirectory(path("new")), EEXIST);
  EXPECT_EQ(posix_files::makeDirectory(path("no/parent")), ENOENT);
}

TEST_F(PosixFilesTest, ReadsAFileAsAStream) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i % 251));
  host_.writeFile("big.dat", bytes);
  EXPECT_EQ(readAll("big.dat"), bytes);

  std::unique_ptr<ReadStream> stream;
  EXPECT_EQ(posix_files::openForReading(path("missing.dat"), stream), ENOENT);
  fs::create_directory(host_.root() / "adir");
  EXPECT_EQ(posix_files::openForReading(path("adir"), stream), EISDIR);
  EXPECT_EQ(stream, nullptr);
}

TEST_F(PosixFilesTest, ReplacementReachesTheTargetOnlyOnCommit) {
  host_.writeFile("dir/tt.log", "old\r\n");
  std::unique_ptr<WriteStream> stream;
  ASSERT_EQ(posix_files::openForReplacing(path("dir/tt.log"), stream), 0);
  std::string big(100000, 'x');  // more than the stream keeps in memory
  EXPECT_EQ(stream->write(big), 0);
  EXPECT_EQ(stream->write("\r\n"), 0);
  EXPECT_EQ(host_.readFile("dir/tt.log"), "old\r\n");
  EXPECT_EQ(entries("dir").size(), 2u) << "the temporary file lies beside the target";
  EXPECT_EQ(stream->commit(), 0);
  EXPECT_EQ(host_.readFile("dir/tt.log"), big + "\r\n");
  EXPECT_EQ(entries("dir"), (std::vector<std::string>{"tt.log"}));
}

TEST_F(PosixFilesTest, ReplacementNeverCommittedLeavesNoTrace) {
  host_.writeFile("dir/tt.log", "old");
  {
    std::unique_ptr<WriteStream> stream;
    ASSERT_EQ(posix_files::openForReplacing(path("dir/tt.log"), stream), 0);
    EXPECT_EQ(stream->write("new"), 0);
  }
  EXPECT_EQ(host_.readFile("dir/tt.log"), "old");
  EXPECT_EQ(entries("dir"), (std::vector<std::string>{"tt.log"}));
}

TEST_F(PosixFilesTest, FailedCommitRemovesTheTemporaryFile) {
  fs::create_directory(host_.root() / "dir");
  std::unique_ptr<WriteStream> stream;
  ASSERT_EQ(posix_files::openForReplacing(path("dir/target"), stream), 0);
  EXPECT_EQ(stream->write("new"), 0);
  // The target turns into a directory with content: the rename over it must fail.
  host_.writeFile("dir/target/inside", "keep");
  EXPECT_NE(stream->commit(), 0);
  EXPECT_EQ(host_.readFile("dir/target/inside"), "keep");
  EXPECT_EQ(entries("dir"), (std::vector<std::string>{"target"}));
}

TEST_F(PosixFilesTest, ARotationStateWhoseReplaceFailsHalfWayKeepsItsOldContent) {
  host_.writeFile("tt.log", " 5 \r\n");
  // In a child whose files may not grow past 1000 bytes: the replacement's temporary file takes
  // that much and then refuses the rest, as a full disk would.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    std::unique_ptr<WriteStream> stream;
    if (posix_files::openForReplacing(path("tt.log"), stream) != 0) _exit(3);
    // More than the stream keeps in memory, so that part of it reaches the temporary file.
    const HostStatus wrote = stream->write(std::string(100000, '7'));
    const HostStatus committed = stream->commit();
    _exit(wrote == EFBIG && committed == EFBIG ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(host_.readFile("tt.log"), " 5 \r\n");
  EXPECT_EQ(entries(""), (std::vector<std::string>{"cwd", "share", "tt.log"}))
      << "the half-written temporary file is gone";
}

TEST_F(PosixFilesTest, NewFileTakesTheUmaskAndALinkStaysALink) {
  const mode_t old = ::umask(027);
  std::unique_ptr<WriteStream> stream;
  ASSERT_EQ(posix_files::openForReplacing(path("fresh"), stream), 0);
  ::umask(old);
  ASSERT_EQ(stream->commit(), 0);
  struct stat info {};
  ASSERT_EQ(::stat(path("fresh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  host_.writeFile("real", "old");
  fs::create_symlink(host_.root() / "real", host_.root() / "link");
  ASSERT_EQ(posix_files::openForReplacing(path("link"), stream), 0);
  EXPECT_EQ(stream->write("new"), 0);
  ASSERT_EQ(stream->commit(), 0);
  EXPECT_TRUE(fs::is_symlink(host_.root() / "link"));
  EXPECT_EQ(host_.readFile("real"), "new");
}

TEST_F(PosixFilesTest, AReplacedFileKeepsItsPermissions) {
  host_.writeFile("private", "old");
  fs::permissions(host_.root() / "private", fs::perms::owner_read | fs::perms::owner_write);
  const mode_t old = ::umask(022);
  std::unique_ptr<WriteStream> stream;
  ASSERT_EQ(posix_files::openForReplacing(path("private"), stream), 0);
  ::umask(old);
  EXPECT_EQ(stream->write("new"), 0);
  ASSERT_EQ(stream->commit(), 0);
  struct stat info {};
  ASSERT_EQ(::stat(path("private").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "a private file must not become readable by others";
  EXPECT_EQ(host_.readFile("private"), "new");
}

TEST_F(PosixFilesTest, ANameOfTheLongestLengthCanBeReplaced) {
  const std::string name(255, 'n');
  host_.writeFile("dir/" + name, "old");
  std::unique_ptr<WriteStream> stream;
  ASSERT_EQ(posix_files::openForReplacing(path("dir/" + name), stream), 0);
  EXPECT_EQ(stream->write("new"), 0);
  ASSERT_EQ(stream->commit(), 0);
  EXPECT_EQ(host_.readFile("dir/" + name), "new");
  EXPECT_EQ(entries("dir"), (std::vector<std::string>{name}));
}

TEST_F(PosixFilesTest, ReplacingRefusesADirectoryAndAMissingParent) {
  fs::create_directory(host_.root() / "adir");
  std::unique_ptr<WriteStream> stream;
  EXPECT_EQ(posix_files::openForReplacing(path("adir"), stream), EISDIR);
  EXPECT_EQ(posix_files::openForReplacing(path("missing/x"), stream), ENOENT);
}

struct AppendCase {
  const char* name;
  std::string before;  // "-" for a missing file
  std::string appended;
  std::string after;
};

class AppendRuleTest : public PosixFilesTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendRuleTest, WritesAtTheFirstByte26AmongTheLast128OrAtTheEnd) {
  const AppendCase& c = GetParam();
  if (c.before != "-") host_.writeFile("f.dat", c.before);
  EXPECT_EQ(append("f.dat", c.appended), 0);
  EXPECT_EQ(host_.readFile("f.dat"), c.after);
}

const std::string kFiller(200, 'a');

INSTANTIATE_TEST_SUITE_P(
    Files, AppendRuleTest,
    ::testing::Values(AppendCase{"MissingFileCreated", "-", "x\r\n", "x\r\n"},
                      AppendCase{"AtTheEnd", "a\r\n", "b\r\n", "a\r\nb\r\n"},
                      AppendCase{"FinalByte26Replaced", "a\r\n\x1a", "b\r\n", "a\r\nb\r\n"},
                      AppendCase{"BytesAfterThe26Kept", "a\x1azzzzzz", "bc", "abczzzzz"},
                      AppendCase{"FirstOfTwo26s", "a\x1a\x1a", "b", "ab\x1a"},
                      AppendCase{"A26BeforeTheLast128Ignored", "\x1a" + kFiller, "b",
                                 "\x1a" + kFiller + "b"},
                      AppendCase{"A26JustInsideTheLast128", "x\x1a" + std::string(127, 'a'), "b",
                                 "xb" + std::string(127, 'a')},
                      AppendCase{"NothingWritten", "a\x1a", "", "a\x1a"}),
    [](const ::testing::TestParamInfo<AppendCase>& param) { return param.param.name; });

TEST_F(PosixFilesTest, AppendingReportsOpenErrorsAtOpenTime) {
  std::unique_ptr<WriteStream> stream;
  EXPECT_EQ(posix_files::openForAppending(path("missing/f.dat"), stream), ENOENT);
  fs::create_directory(host_.root() / "adir");
  EXPECT_EQ(posix_files::openForAppending(path("adir"), stream), EISDIR);
}

TEST_F(PosixFilesTest, TwoProcessesAppendingAtOnceBothLandWhole) {
  constexpr int kLinesEach = 300;
  const std::string line = std::string(50, 'p') + "\r\n";
  auto appendMany = [&](char who) {
    for (int i = 0; i < kLinesEach; ++i) {
      std::ostringstream text;
      text << who << i << line;
      if (append("shared.dat", text.str()) != 0) return false;
    }
    return true;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(appendMany('c') ? 0 : 1);
  EXPECT_TRUE(appendMany('p'));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::set<std::string> expected;
  for (char who : {'c', 'p'}) {
    for (int i = 0; i < kLinesEach; ++i) expected.insert(who + std::to_string(i) + line);
  }
  std::istringstream content(host_.readFile("shared.dat"));
  std::set<std::string> found;
  for (std::string got; std::getline(content, got);) found.insert(got + "\n");
  EXPECT_EQ(found, expected);
  std::size_t expectedSize = 0;
  for (const std::string& each : expected) expectedSize += each.size();
  EXPECT_EQ(host_.readFile("shared.dat").size(), expectedSize) << "no line lost or doubled";
}

}  // namespace
}  // namespace tavrin
