#include "app/run_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrin {
namespace {

constexpr CalendarDate kDate{1993, 3, 5};

struct TailCase {
  const char* tail;
  const char* dataDir;
  const char* dateKey;
  bool dateOverride;
  const char* featureSelector;
  bool featureSelectorGiven;
  bool addMode;
};

class TailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailTest, SettlesTheOptions) {
  const TailCase& c = GetParam();
  const RunOptions options = readRunOptions(c.tail, {}, kDate);
  EXPECT_EQ(options.dataDir, c.dataDir);
  EXPECT_EQ(options.dateKey(), c.dateKey);
  EXPECT_EQ(options.dateOverride.has_value(), c.dateOverride);
  EXPECT_EQ(options.featureSelector,
            c.featureSelectorGiven ? std::optional<std::string>(c.featureSelector) : std::nullopt);
  EXPECT_EQ(options.addMode, c.addMode);
}

INSTANTIATE_TEST_SUITE_P(
    Options, TailTest,
    ::testing::Values(TailCase{"", "c:\\tavrin\\", "0305", false, "", false, false},
                      TailCase{"p=d:\\cal", "D:\\CAL\\", "0305", false, "", false, false},
                      TailCase{"P=D:\\CAL\\", "D:\\CAL\\\\", "0305", false, "", false, false},
                      TailCase{"P=", "\\", "0305", false, "", false, false},
                      TailCase{"D=1225 P=D:\\CAL", "D:\\CAL\\", "1225", true, "", false, false},
                      TailCase{"P=D:\\CAL D=1225", "D:\\CAL D=1225\\", "0305", false, "", false,
                               false},
                      TailCase{"P=A P=B", "B\\", "0305", false, "", false, false},
                      // Blanks at the end stay part of the tail, so they end up in the directory.
                      TailCase{"p=x  ", "X  \\", "0305", false, "", false, false},
                      TailCase{"D=7", "c:\\tavrin\\", "7", true, "", false, false},
                      TailCase{"D=", "c:\\tavrin\\", "", true, "", false, false},
                      TailCase{"d=12251999", "c:\\tavrin\\", "1225", true, "", false, false},
                      TailCase{" X D=1225", "c:\\tavrin\\", "0305", false, "", false, false},
                      TailCase{"/rr", "c:\\tavrin\\", "0305", false, "RR", true, false},
                      TailCase{"/", "c:\\tavrin\\", "0305", false, "", true, false},
                      TailCase{"/123", "c:\\tavrin\\", "0305", false, "12", true, false},
                      TailCase{"/05 D=1225", "c:\\tavrin\\", "0305", false, "05", true, false},
                      TailCase{"/07 p=e:\\", "E:\\\\", "0305", false, "07", true, false},
                      TailCase{"add", "c:\\tavrin\\", "0305", false, "", false, true},
                      TailCase{"Add", "c:\\tavrin\\", "0305", false, "", false, true},
                      TailCase{"ADDRESS", "c:\\tavrin\\", "0305", false, "", false, true},
                      TailCase{"  ADD", "c:\\tavrin\\", "0305", false, "", false, true},
                      TailCase{"\tADD", "c:\\tavrin\\", "0305", false, "", false, false},
                      TailCase{"AD", "c:\\tavrin\\", "0305", false, "", false, false},
                      TailCase{"add p=q:\\home", "Q:\\HOME\\", "0305", false, "", false, true},
                      // The line ends at a CR: what follows has no effect.
                      TailCase{"ADD\rP=X", "c:\\tavrin\\", "0305", false, "", false, true}));

TEST(CommandTail, IsUpperCasedAfterLeadingBlanksUpToTheLineEnd) {
  EXPECT_EQ(readRunOptions("   p=d:\\cal  ", {}, kDate).commandTail, "P=D:\\CAL  ");
  EXPECT_EQ(readRunOptions("\tadd", {}, kDate).commandTail, "\tADD");
  EXPECT_EQ(readRunOptions("d=0101\r\nrest", {}, kDate).commandTail, "D=0101");
  EXPECT_EQ(readRunOptions(std::string("ab\0cd", 5), {}, kDate).commandTail, "AB");
  EXPECT_EQ(readRunOptions(std::string("/1\0P=X", 6), {}, kDate).dataDir, "c:\\tavrin\\");
  EXPECT_EQ(readRunOptions("     ", {}, kDate).commandTail, "");
  // Only a to z change: code page 437 letters above 127 stay as they are.
  EXPECT_EQ(readRunOptions("p=\x84t\x81", {}, kDate).dataDir, "\x84T\x81\\");
}

TEST(CommandTail, JoinsArgumentsWithSingleBlanks) {
  EXPECT_EQ(commandTailFromArguments({}), "");
  EXPECT_EQ(commandTailFromArguments({"add"}), "add");
  EXPECT_EQ(commandTailFromArguments({"D=1225", "P=D:\\CAL"}), "D=1225 P=D:\\CAL");
  // An empty argument still takes its place between blanks.
  EXPECT_EQ(commandTailFromArguments({"p=a", "", "b"}), "p=a  b");
}

TEST(SystemDate, GivesTheKeyAsMonthAndDayWithLeadingZeros) {
  EXPECT_EQ(readRunOptions("", {}, CalendarDate{1993, 3, 5}).dateKey(), "0305");
  EXPECT_EQ(readRunOptions("", {}, CalendarDate{2024, 12, 31}).dateKey(), "1231");
  EXPECT_EQ(readRunOptions("", {}, CalendarDate{2000, 10, 1}).dateKey(), "1001");
}

struct EnvironmentCase {
  const char* name;
  std::vector<std::string> environment;
  const char* tail;
  const char* dataDir;
};

class EnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentTest, SettlesTheDataDirectory) {
  const EnvironmentCase& c = GetParam();
  EXPECT_EQ(readRunOptions(c.tail, c.environment, kDate).dataDir, c.dataDir);
}

INSTANTIATE_TEST_SUITE_P(
    DataDirectory, EnvironmentTest,
    ::testing::Values(
        EnvironmentCase{"NoMatch", {"HOME=/home/u", "PATH=/bin"}, "", "c:\\tavrin\\"},
        EnvironmentCase{"LowerCaseName", {"tavrin=e:\\x"}, "", "e:\\x\\"},
        EnvironmentCase{
            "ValueKeptAsItIs", {"HOME=/h", "Tavrin=/srv/Cal Data"}, "", "/srv/Cal Data\\"},
        EnvironmentCase{"EmptyValue", {"TAVRIN="}, "", "\\"},
        EnvironmentCase{"FirstMatchWins", {"TAVRIN=first", "TAVRIN=second"}, "", "first\\"},
        EnvironmentCase{"TailWins", {"TAVRIN=e:\\x"}, "p=d:\\cal", "D:\\CAL\\"},
        EnvironmentCase{
            "NameMustBeWhole", {"TAVRINX=a", "TAVRIN", "XTAVRIN=b"}, "", "c:\\tavrin\\"},
        // An empty entry is just an entry that does not match; the scan goes on past it.
        EnvironmentCase{"PastAnEmptyEntry", {"A=1", "", "TAVRIN=late"}, "", "late\\"},
        EnvironmentCase{
            "ControlAndHighBytes",
            {std::string("X=\x01\x1b[2J\x7f", 8), "\xff\xfe=\x80", "\t=\n", "TAVRIN=\x1b\xe9\\"},
            "",
            "\x1b\xe9\\\\"}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& param) { return param.param.name; });

TEST(Environment, ScansEveryEntryOfALargeEnvironment) {
  std::vector<std::string> environment;
  for (int n = 0; n < 10000; ++n) environment.push_back("VAR" + std::to_string(n) + "=value");
  EXPECT_EQ(readRunOptions("", environment, kDate).dataDir, "c:\\tavrin\\");
  environment.push_back("TAVRIN=/data");
  EXPECT_EQ(readRunOptions("", environment, kDate).dataDir, "/data\\");
}

}  // namespace
}  // namespace tavrin
