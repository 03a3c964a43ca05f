#include "app/failure_report.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "host/fake_host.h"
#include "tests/support/screen_match.h"

namespace tavrin {
namespace {

using testing::screenMatches;

class FailureReportTest : public ::testing::Test {
 protected:
  FailureReportTest() { screen_.writeText("Some text", ConsoleScreen::Ending::kNone); }

  FakeHost host_;
  ErrorTrap trap_;
  FileNames names_{host_};
  DataFile files_{host_, trap_, names_};
  ConsoleScreen screen_{host_};
};

TEST_F(FailureReportTest, TheReportShowsTheMessageAndWhereThenWaitsForOneFreshKey) {
  files_.openDataFile("tt.log", FileMode::kWriting);
  files_.writeNumberLine(2);
  host_.keys = {
      Key::character('a'),
      Key::character('b')};  // typed before the report: discarded, never taken as its answer
  reportUntrappedFailure(
      screen_, files_,
      UntrappedFailure(FileError(FailureKind::kPathNotFound, "openDataFile c:\\x\\personal.dat")));

  EXPECT_TRUE(screenMatches(screen_.image(), R"(
Some text
Path not found in openDataFile c:\x\personal.dat

Hit any key to return to system
)"));
  EXPECT_EQ(screen_.cursorRow(), 5);
  EXPECT_EQ(screen_.cursorColumn(), 1);
  EXPECT_FALSE(files_.isOpen());
  EXPECT_EQ(host_.readFile("cwd/tt.log"), " 2 \r\n") << "closing writes out what was buffered";
  EXPECT_EQ(host_.pauses, 1);
  EXPECT_TRUE(host_.keys.empty());
  // The report was shown before the pause and again for the key wait.
  ASSERT_GE(host_.keyWaitImages().size(), 2u);
  for (const ScreenImage& image : host_.keyWaitImages()) {
    EXPECT_NE(testing::screenText(image).find("Hit any key to return to system"),
              std::string::npos);
  }
}

TEST_F(FailureReportTest, ABreakTakesOnlyTheClosingSteps) {
  reportUntrappedFailure(screen_, files_, UntrappedFailure::brokenOff());
  EXPECT_TRUE(screenMatches(screen_.image(), R"(
Some text
Hit any key to return to system
)"));
  EXPECT_EQ(screen_.cursorRow(), 3);
}

TEST_F(FailureReportTest, AFailingCloseDoesNotStopTheClosingSteps) {
  host_.writeFile("cwd/tt.log", "old");
  files_.openDataFile("tt.log", FileMode::kWriting);
  files_.writeNumberLine(2);
  host_.failures.emplace("commit", ENOSPC);
  closeAfterFailure(screen_, files_);
  EXPECT_FALSE(files_.isOpen());
  EXPECT_EQ(host_.readFile("cwd/tt.log"), "old");
  EXPECT_TRUE(screenMatches(screen_.image(), R"(
Some text
Hit any key to return to system
)"));
}

TEST_F(FailureReportTest, ControlBytesOfARefusedNameAreShownNotActedOn) {
  reportUntrappedFailure(
      screen_, files_,
      UntrappedFailure(FileError(FailureKind::kBadFileName, "openDataFile a\x0c\rb")));
  EXPECT_TRUE(screenMatches(screen_.image(), R"(
Some text
Bad file name in openDataFile a??b

Hit any key to return to system
)"));
}

}  // namespace
}  // namespace tavrin
