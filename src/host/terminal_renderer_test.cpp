#include "host/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/code_page_437.h"

namespace tavrin {
namespace {

// A small terminal for the test: a grid that understands the sequences the renderer may send
// (CUP, CUF, SGR, ED 2, DECTCEM, DECAWM, DECSCUSR), prints UTF-8 text with a deferred line wrap
// and scrolls at its bottom like a real one. Anything else, and any control byte, is a failure.
class TestTerminal {
 public:
  struct Cell {
    std::string glyph = " ";
    int foreground = 39;  // SGR numbers; 39 and 49 are the terminal's defaults
    int background = 49;
  };

  TestTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  void replay(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1b) {
        at = sequence(bytes, at);
      } else if (byte == '\r') {
        column_ = 1, pendingWrap_ = false, ++at;
      } else if (byte == '\n') {
        lineFeed(), ++at;
      } else if (byte < 0x20 || byte == 0x7f) {
        ADD_FAILURE() << "control byte " << int{byte} << " reached the terminal";
        ++at;
      } else {
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        print(std::string(bytes.substr(at, length)));
        at += length;
      }
    }
  }

  const Cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  // Fills the screen with marks, as a terminal holding older output would.
  void scribble() {
    for (Cell& cell : cells_) cell = Cell{"#", 31, 42};
  }

  int row_ = 1, column_ = 1;
  bool cursorVisible_ = true;
  int cursorStyle_ = -1;
  bool autowrap_ = true;
  std::vector<int> sgrParameters_;

 private:
  Cell& cell(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }

  std::size_t sequence(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      ADD_FAILURE() << "not a CSI sequence at byte " << at;
      return at + 1;
    }
    std::size_t end = at + 2;
    bool privateMode = end < bytes.size() && bytes[end] == '?';
    if (privateMode) ++end;
    std::string parameters;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      parameters += bytes[end++];
    }
    std::string intermediate;
    while (end < bytes.size() && bytes[end] == ' ') intermediate += bytes[end++];
    if (end >= bytes.size()) {
      ADD_FAILURE() << "unfinished sequence";
      return end;
    }
    const char final = bytes[end];
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= parameters.size()) {
      std::size_t semicolon = parameters.find(';', start);
      if (semicolon == std::string::npos) semicolon = parameters.size();
      std::string part = parameters.substr(start, semicolon - start);
      numbers.push_back(part.empty() ? -1 : std::stoi(part));
      start = semicolon + 1;
    }
    auto number = [&numbers](std::size_t i, int fallback) {
      return i < numbers.size() && numbers[i] >= 0 ? numbers[i] : fallback;
    };
    if (privateMode && (final == 'h' || final == 'l') && numbers.size() == 1) {
      if (numbers[0] == 25)
        cursorVisible_ = final == 'h';
      else if (numbers[0] == 7)
        autowrap_ = final == 'h';
      else
        ADD_FAILURE() << "private mode " << numbers[0];
    } else if (privateMode) {
      ADD_FAILURE() << "private sequence ending in " << final;
    } else if (intermediate == " " && final == 'q') {
      cursorStyle_ = number(0, 0);
    } else if (!intermediate.empty()) {
      ADD_FAILURE() << "sequence with intermediate, ending in " << final;
    } else if (final == 'H') {
      row_ = std::clamp(number(0, 1), 1, rows_);
      column_ = std::clamp(number(1, 1), 1, columns_);
      pendingWrap_ = false;
    } else if (final == 'C') {
      column_ = std::min(column_ + number(0, 1), columns_);
      pendingWrap_ = false;
    } else if (final == 'J' && number(0, 0) == 2) {
      for (Cell& c : cells_) c = Cell{" ", 39, background_};
    } else if (final == 'm') {
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int p = number(i, 0);
        sgrParameters_.push_back(p);
        if (p == 0) {
          foreground_ = 39, background_ = 49;
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
          foreground_ = p;
        } else if (p >= 40 && p <= 47) {
          background_ = p;
        } else {
          ADD_FAILURE() << "SGR " << p;
        }
      }
    } else {
      ADD_FAILURE() << "sequence ending in " << final;
    }
    return end + 1;
  }

  void lineFeed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.resize(static_cast<std::size_t>(rows_ * columns_), Cell{" ", 39, background_});
  }

  void print(const std::string& glyph) {
    if (pendingWrap_) {
      column_ = 1;
      lineFeed();
      pendingWrap_ = false;
    }
    cell(row_, column_) = Cell{glyph, foreground_, background_};
    if (column_ < columns_) {
      ++column_;
    } else if (autowrap_) {
      pendingWrap_ = true;
    }
  }

  int rows_, columns_;
  std::vector<Cell> cells_;
  bool pendingWrap_ = false;
  int foreground_ = 39, background_ = 49;
};

// The SGR numbers of the grid's colours, written out independently of the renderer.
constexpr std::array<int, 16> kForegroundSgr = {30, 34, 32, 36, 31, 35, 33, 37,
                                                90, 94, 92, 96, 91, 95, 93, 97};
constexpr std::array<int, 8> kBackgroundSgr = {40, 44, 42, 46, 41, 45, 43, 47};

// Whether the terminal shows the part of the image that fits on it, and blanks beyond it.
::testing::AssertionResult shows(const TestTerminal& terminal, const ScreenImage& image, int rows,
                                 int columns, TerminalOptions options = {}) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const TestTerminal::Cell& shown = terminal.at(row, column);
      std::string glyph = " ";
      int foreground = shown.foreground, background = shown.background;
      if (row <= kScreenRows && column <= kScreenColumns) {
        const ScreenCell& cell = image.at(row, column);
        glyph = glyphText(cell.code, options.utf8);
        if (options.colour) {
          foreground = kForegroundSgr[cell.foreground];
          background = kBackgroundSgr[cell.background];
        }
      }
      if (shown.glyph != glyph || shown.foreground != foreground ||
          shown.background != background) {
        return ::testing::AssertionFailure()
               << "row " << row << " column " << column << " shows '" << shown.glyph << "' "
               << shown.foreground << "/" << shown.background << ", expected '" << glyph << "' "
               << foreground << "/" << background;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A busy image: every code and colour somewhere, and text in the last column and last row.
ScreenImage busyImage() {
  ScreenImage image;
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    image.cells[static_cast<std::size_t>(i)] =
        ScreenCell{static_cast<unsigned char>(i % 256), static_cast<unsigned char>((i / 7) % 16),
                   static_cast<unsigned char>((i / 3) % 8)};
  }
  image.cursorRow = 12;
  image.cursorColumn = 81;
  return image;
}

TEST(TerminalRenderer, FirstFrameClearsAndDrawsTheWholeGrid) {
  TestTerminal terminal(25, 80);
  terminal.scribble();
  TerminalRenderer renderer({}, 25, 80);
  ScreenImage image = busyImage();
  terminal.replay(renderer.render(image));
  EXPECT_TRUE(shows(terminal, image, 25, 80));
  EXPECT_FALSE(terminal.cursorVisible_);
  EXPECT_EQ(terminal.row_, 12);
  EXPECT_EQ(terminal.column_, 80);  // column 81 shows at 80
}

TEST(TerminalRenderer, LaterFramesSendOnlyWhatChanged) {
  TestTerminal terminal(25, 80);
  TerminalRenderer renderer({}, 25, 80);
  ScreenImage image;
  for (ScreenCell& cell : image.cells) cell = ScreenCell{' ', 14, 1};
  terminal.replay(renderer.render(image));

  image.at(3, 10).code = 'a';
  image.at(3, 12).code = 'b';
  image.at(3, 20).code = 'd';
  image.at(20, 1) = ScreenCell{'c', 12, 0};
  image.at(25, 80).code = 'z';  // the terminal's last cell: nothing may scroll
  image.cursorRow = 4;
  image.cursorColumn = 2;
  const std::string bytes = renderer.render(image);
  terminal.replay(bytes);
  EXPECT_TRUE(shows(terminal, image, 25, 80));
  EXPECT_LT(bytes.size(), 80u) << ::testing::PrintToString(bytes);
  EXPECT_EQ(renderer.render(image), "");  // nothing changed, nothing sent
}

TEST(TerminalRenderer, ResizeRedrawsEverything) {
  TestTerminal before(25, 80);
  TerminalRenderer renderer({}, 25, 80);
  ScreenImage image = busyImage();
  before.replay(renderer.render(image));

  TestTerminal after(30, 100);
  after.scribble();  // whatever the terminal made of its old content
  renderer.resize(30, 100);
  after.replay(renderer.render(image));
  EXPECT_TRUE(shows(after, image, 30, 100));
}

TEST(TerminalRenderer, SmallTerminalShowsThePartThatFits) {
  for (auto [rows, columns] : {std::pair{24, 80}, std::pair{20, 60}, std::pair{25, 79}}) {
    TestTerminal terminal(rows, columns);
    TerminalRenderer renderer({}, rows, columns);
    ScreenImage image = busyImage();
    image.cursorRow = 25;
    terminal.replay(renderer.render(image));
    image.at(rows, columns).code = 'Q';
    image.at(rows, 1).code = 'R';
    terminal.replay(renderer.render(image));
    EXPECT_TRUE(shows(terminal, image, rows, columns)) << rows << "x" << columns;
    EXPECT_EQ(terminal.row_, rows);  // the cursor stays on the terminal
    EXPECT_EQ(terminal.column_, columns);
  }
}

TEST(TerminalRenderer, ColoursMapToTheirSgrNumbers) {
  TestTerminal terminal(25, 80);
  TerminalRenderer renderer({}, 25, 80);
  ScreenImage image;
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      image.at(foreground + 1, background + 1) = ScreenCell{
          'x', static_cast<unsigned char>(foreground), static_cast<unsigned char>(background)};
    }
  }
  terminal.replay(renderer.render(image));
  EXPECT_TRUE(shows(terminal, image, 25, 80));
  EXPECT_EQ(terminal.at(2, 1).foreground, 34);   // 1 blue
  EXPECT_EQ(terminal.at(15, 2).foreground, 93);  // 14 yellow
  EXPECT_EQ(terminal.at(15, 2).background, 44);  // on 1 blue
}

TEST(TerminalRenderer, NoColourSendsNoColourAtAll) {
  TestTerminal terminal(25, 80);
  TerminalOptions options{false, true};
  TerminalRenderer renderer(options, 25, 80);
  ScreenImage image = busyImage();
  terminal.replay(renderer.render(image));
  image.at(1, 1) = ScreenCell{'n', 14, 1};
  terminal.replay(renderer.render(image));
  terminal.replay(renderer.finish());
  EXPECT_TRUE(shows(terminal, image, 25, 80, options));
  for (int parameter : terminal.sgrParameters_) EXPECT_EQ(parameter, 0);
}

TEST(TerminalRenderer, AsciiFallbackOutsideUtf8) {
  TestTerminal terminal(25, 80);
  TerminalOptions options{true, false};
  TerminalRenderer renderer(options, 25, 80);
  ScreenImage image = busyImage();
  terminal.replay(renderer.render(image));
  EXPECT_TRUE(shows(terminal, image, 25, 80, options));
  EXPECT_EQ(terminal.at(3, 37).glyph, "-");  // cell 196 holds the box line
}

TEST(TerminalRenderer, CursorShowsAsTheImageSays) {
  TestTerminal terminal(25, 80);
  TerminalRenderer renderer({}, 25, 80);
  ScreenImage image;
  image.cursorRow = 5, image.cursorColumn = 7, image.cursorShape = CursorShape::kUnderline;
  terminal.replay(renderer.render(image));
  EXPECT_TRUE(terminal.cursorVisible_);
  EXPECT_EQ(terminal.cursorStyle_, 4);
  EXPECT_EQ(terminal.row_, 5);
  EXPECT_EQ(terminal.column_, 7);

  image.at(1, 1).code = 'x';
  image.cursorColumn = 8, image.cursorShape = CursorShape::kBlock;
  terminal.replay(renderer.render(image));
  EXPECT_TRUE(terminal.cursorVisible_);
  EXPECT_EQ(terminal.cursorStyle_, 2);
  EXPECT_EQ(terminal.column_, 8);

  image.cursorShape = CursorShape::kHidden;
  terminal.replay(renderer.render(image));
  EXPECT_FALSE(terminal.cursorVisible_);
}

TEST(TerminalRenderer, FinishLeavesTheScreenAndGivesTheTerminalBack) {
  struct Case {
    int cursorRow, cursorColumn;
    const char* rowText;
    int endRow, endColumn;  // where the shell prompt will start
  };
  const Case cases[] = {
      {24, 1, "", 24, 1},      // a blank row: the prompt goes there
      {10, 1, "text", 11, 1},  // the prompt would cover text: a fresh line
      {10, 5, "", 11, 1},      // mid-row
      {10, 81, "", 11, 1},     // a pending wrap shows at 80, then a fresh line
      {25, 1, "", 25, 1},      // the last row, blank
  };
  for (const Case& c : cases) {
    TestTerminal terminal(25, 80);
    TerminalRenderer renderer({}, 25, 80);
    ScreenImage image;
    for (ScreenCell& cell : image.cells) cell = ScreenCell{' ', 14, 1};
    std::string text = c.rowText;
    for (std::size_t i = 0; i < text.size(); ++i) {
      image.at(c.cursorRow, static_cast<int>(i) + 1).code = static_cast<unsigned char>(text[i]);
    }
    image.at(1, 1).code = 'T';
    image.cursorRow = c.cursorRow, image.cursorColumn = c.cursorColumn;
    image.cursorShape = CursorShape::kUnderline;
    terminal.replay(renderer.render(image));
    terminal.replay(renderer.finish());
    EXPECT_TRUE(shows(terminal, image, 25, 80)) << c.cursorRow << "," << c.cursorColumn;
    EXPECT_EQ(terminal.row_, c.endRow) << c.cursorRow << "," << c.cursorColumn;
    EXPECT_EQ(terminal.column_, c.endColumn);
    EXPECT_TRUE(terminal.cursorVisible_);
    EXPECT_EQ(terminal.cursorStyle_, 0);
    EXPECT_TRUE(terminal.autowrap_);
    EXPECT_EQ(terminal.sgrParameters_.back(), 0);
  }
}

TEST(TerminalRenderer, RandomFramesAlwaysLeaveTheTerminalShowingTheImage) {
  // Sparse edits, runs of a colour, whole repaints and resizes in random order: whatever the
  // renderer skips or reorders, the terminal must end up showing each image exactly.
  std::mt19937 random(20240601);
  auto pick = [&random](int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(random);
  };
  for (int run = 0; run < 30; ++run) {
    const TerminalOptions options{pick(4) != 0, pick(4) != 0};
    int rows = 25, columns = 80;
    TestTerminal terminal(rows, columns);
    TestTerminal* shownOn = &terminal;
    std::optional<TestTerminal> resized;
    TerminalRenderer renderer(options, rows, columns);
    ScreenImage image;
    for (int frame = 0; frame < 40; ++frame) {
      if (pick(15) == 0) {
        rows = 10 + pick(20), columns = 40 + pick(60);
        TestTerminal grown(rows, columns);
        grown.scribble();
        // A resize keeps the terminal's modes: cursor visibility, cursor style, line wrap.
        grown.cursorVisible_ = shownOn->cursorVisible_;
        grown.cursorStyle_ = shownOn->cursorStyle_;
        grown.autowrap_ = shownOn->autowrap_;
        resized = grown;
        shownOn = &*resized;
        renderer.resize(rows, columns);
      }
      const int edits = pick(4) == 0 ? 2000 : pick(60);
      for (int e = 0; e < edits; ++e) {
        ScreenCell cell{static_cast<unsigned char>(pick(3) == 0 ? ' ' : pick(256)),
                        static_cast<unsigned char>(pick(16)), static_cast<unsigned char>(pick(8))};
        const int row = 1 + pick(kScreenRows), column = 1 + pick(kScreenColumns);
        const int runLength = 1 + pick(8);
        for (int c = column; c < column + runLength && c <= kScreenColumns; ++c) {
          image.at(row, c) = cell;
        }
      }
      image.cursorRow = 1 + pick(kScreenRows);
      image.cursorColumn = 1 + pick(kScreenColumns + 1);
      image.cursorShape = static_cast<CursorShape>(pick(3));
      shownOn->replay(renderer.render(image));
      ASSERT_TRUE(shows(*shownOn, image, rows, columns, options))
          << "run " << run << " frame " << frame << " on " << rows << "x" << columns;
      EXPECT_EQ(shownOn->row_, std::min(image.cursorRow, rows));
      EXPECT_EQ(shownOn->column_, std::min({image.cursorColumn, kScreenColumns, columns}));
      EXPECT_EQ(shownOn->cursorVisible_, image.cursorShape != CursorShape::kHidden);
      if (image.cursorShape != CursorShape::kHidden) {
        EXPECT_EQ(shownOn->cursorStyle_, image.cursorShape == CursorShape::kBlock ? 2 : 4);
      }
    }
  }
}

}  // namespace
}  // namespace tavrin
