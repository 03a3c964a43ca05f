#include "tests/support/screen_match.h"

#include <vector>

namespace tavrin::testing {
namespace {

// The lines of a text block, a leading newline dropped.
std::vector<std::string> blockLines(std::string_view block) {
  if (!block.empty() && block.front() == '\n') block.remove_prefix(1);
  std::vector<std::string> lines;
  std::string line;
  for (char c : block) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

char shownAs(unsigned char code) {
  if (code == 196) return '-';
  if (code < 32 || code > 126) return '?';
  return static_cast<char>(code);
}

}  // namespace

std::string screenText(const ScreenImage& image, int rows) {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    std::string line;
    for (int column = 1; column <= kScreenColumns; ++column) {
      line.push_back(shownAs(image.at(row, column).code));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

std::string rowText(const ScreenImage& image, int row) {
  std::string line;
  for (int column = 1; column <= kScreenColumns; ++column) {
    line.push_back(static_cast<char>(image.at(row, column).code));
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

::testing::AssertionResult screenMatches(const ScreenImage& image, std::string_view expected) {
  const std::vector<std::string> lines = blockLines(expected);
  if (lines.size() > static_cast<std::size_t>(kScreenRows)) {
    return ::testing::AssertionFailure() << "expected block has " << lines.size() << " rows";
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string want =
        static_cast<std::size_t>(row) <= lines.size() ? lines[row - 1] : std::string();
    for (int column = 1; column <= kScreenColumns; ++column) {
      const char wanted = static_cast<std::size_t>(column) <= want.size() ? want[column - 1] : ' ';
      const char got = shownAs(image.at(row, column).code);
      if (wanted != got) {
        return ::testing::AssertionFailure()
               << "first difference at row " << row << ", column " << column << ": expected '"
               << wanted << "', got '" << got << "' (code "
               << static_cast<int>(image.at(row, column).code) << ")\nscreen:\n"
               << screenText(image);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult coloursMatch(const ScreenImage& image, std::string_view expected,
                                        const ColourLegend& legend, char blank) {
  const std::vector<std::string> lines = blockLines(expected);
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string want =
        static_cast<std::size_t>(row) <= lines.size() ? lines[row - 1] : std::string();
    for (int column = 1; column <= kScreenColumns; ++column) {
      const char letter =
          static_cast<std::size_t>(column) <= want.size() ? want[column - 1] : blank;
      if (letter == '.') continue;
      const auto found = legend.find(letter);
      if (found == legend.end()) {
        return ::testing::AssertionFailure() << "letter '" << letter << "' is not in the legend";
      }
      const ScreenCell& cell = image.at(row, column);
      if (cell.foreground != found->second.first || cell.background != found->second.second) {
        return ::testing::AssertionFailure()
               << "first colour difference at row " << row << ", column " << column << ": expected "
               << found->second.first << " on " << found->second.second << " ('" << letter
               << "'), got " << static_cast<int>(cell.foreground) << " on "
               << static_cast<int>(cell.background) << "\nscreen:\n"
               << screenText(image);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tavrin::testing
