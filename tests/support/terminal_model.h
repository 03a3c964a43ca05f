#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/code_page_437.h"
#include "host/host.h"
#include "host/terminal_renderer.h"

namespace tavrin {

// A small terminal for the renderer's tests and its fuzz target: a grid that understands the
// sequences the renderer may send (CUP, CUF, SGR, ED 2, DECTCEM, DECAWM, DECSCUSR, bracketed
// paste), prints UTF-8 text with a deferred line wrap and scrolls at its bottom like a real one,
// counting the lines that go up into its scrollback. Anything else, and any control byte, is a
// fault, kept in faults_.
class TerminalModel {
 public:
  // One character cell, held in place: the fuzz target compares whole screens after every frame.
  // Eight aligned bytes, so that a cell is copied and compared as one word; the bytes past the
  // glyph's stay zero, so that equal cells are equal byte for byte.
  struct alignas(8) Cell {
    Cell() = default;
    Cell(std::string_view text, int foregroundSgr, int backgroundSgr)
        : size(static_cast<unsigned char>(text.size() < bytes.size() ? text.size() : bytes.size())),
          foreground(static_cast<unsigned char>(foregroundSgr)),
          background(static_cast<unsigned char>(backgroundSgr)) {
      for (unsigned char i = 0; i < size; ++i) bytes[i] = text[i];
    }
    // The UTF-8 bytes the terminal printed here.
    std::string_view glyphBytes() const { return {bytes.data(), size}; }
    std::string glyph() const { return std::string(glyphBytes()); }
    friend bool operator==(const Cell&, const Cell&) = default;

    std::array<char, 4> bytes{' '};
    unsigned char size = 1;
    unsigned char foreground = 39;  // SGR numbers; 39 and 49 are the terminal's defaults
    unsigned char background = 49;
    unsigned char unused = 0;
  };

  TerminalModel(int rows, int columns)
      : rows_(rows),
        columns_(columns),
        cells_(static_cast<std::size_t>(rows * columns)),
        touched_(static_cast<std::size_t>(rows), true) {}

  // Starts over as a new terminal of this size would, keeping the memory it holds: the fuzz
  // target starts a terminal for every input and every resize. A scribbled one holds marks, as
  // after scribble(), without being cleared first.
  void reset(int rows, int columns, bool scribbled = false) {
    std::vector<Cell> cells = std::move(cells_);
    std::vector<unsigned char> touched = std::move(touched_);
    std::vector<int> sgrParameters = std::move(sgrParameters_);
    std::vector<std::string> faults = std::move(faults_);
    std::vector<int> numbers = std::move(numbers_);
    *this = TerminalModel(0, 0);
    rows_ = rows;
    columns_ = columns;
    cells.assign(static_cast<std::size_t>(rows * columns), scribbled ? kMark : Cell{});
    touched.assign(static_cast<std::size_t>(rows), true);
    sgrParameters.clear();
    faults.clear();
    cells_ = std::move(cells);
    touched_ = std::move(touched);
    sgrParameters_ = std::move(sgrParameters);
    faults_ = std::move(faults);
    numbers_ = std::move(numbers);
  }

  void replay(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1b) {
        at = sequence(bytes, at);
      } else if (byte == '\r') {
        column_ = 1, pendingWrap_ = false, ++at;
      } else if (byte == '\n') {
        lineFeed(), pendingWrap_ = false, ++at;
      } else if (byte < 0x20 || byte == 0x7f) {
        fault("control byte " + std::to_string(byte) + " reached the terminal");
        ++at;
      } else if (byte < 0x80) {
        std::size_t end = at + 1;
        while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x7f) ++end;
        printAscii(bytes.substr(at, end - at));
        at = end;
      } else {
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        print(bytes.substr(at, length));
        at += length;
      }
    }
  }

  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  // Fills the screen with marks, as a terminal holding older output would.
  void scribble() {
    std::fill(cells_.begin(), cells_.end(), kMark);
    touchAll();
  }
  // Whether a row's cells may have changed since untouch(): printed on, cleared or scrolled. A
  // new terminal's rows all count as touched.
  bool touched(int row) const { return touched_[static_cast<std::size_t>(row - 1)] != 0; }
  void untouch() { std::fill(touched_.begin(), touched_.end(), false); }

  int rows_, columns_;
  int row_ = 1, column_ = 1;
  bool cursorVisible_ = true;
  int cursorStyle_ = -1;
  bool autowrap_ = true;
  bool bracketedPaste_ = false;
  int foreground_ = 39, background_ = 49;
  long scrolledOff_ = 0;
  std::vector<int> sgrParameters_;
  std::vector<std::string> faults_;

 private:
  // What scribble() fills the screen with.
  static inline const Cell kMark{"#", 31, 42};

  void fault(std::string what) { faults_.push_back(std::move(what)); }
  void touchAll() { std::fill(touched_.begin(), touched_.end(), true); }

  // The rows are a ring whose first row is topRow_, so that a scroll rewrites one row rather than
  // moving every cell up: the renderer scrolls a whole screen at its start.
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(((topRow_ + row - 1) % rows_) * columns_ + column - 1);
  }
  Cell& cell(int row, int column) { return cells_[index(row, column)]; }

  std::size_t sequence(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      fault("not a CSI sequence at byte " + std::to_string(at));
      return at + 1;
    }
    std::size_t end = at + 2;
    const bool privateMode = end < bytes.size() && bytes[end] == '?';
    if (privateMode) ++end;
    const std::size_t parametersStart = end;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      ++end;
    }
    const std::string_view parameters = bytes.substr(parametersStart, end - parametersStart);
    // Intermediate bytes: the model knows only the one space of DECSCUSR.
    int spaces = 0;
    while (end < bytes.size() && bytes[end] == ' ') ++spaces, ++end;
    if (end >= bytes.size()) {
      fault("unfinished sequence");
      return end;
    }
    const char final = bytes[end];
    // Kept from sequence to sequence, so that parsing one allocates nothing once warm.
    std::vector<int>& numbers = numbers_;
    numbers.clear();
    // Each parameter between semicolons as a number; an empty or absurdly long one as -1.
    int value = 0;
    std::size_t digits = 0;
    for (std::size_t i = 0; i <= parameters.size(); ++i) {
      if (i == parameters.size() || parameters[i] == ';') {
        numbers.push_back(digits == 0 || digits > 6 ? -1 : value);
        value = 0;
        digits = 0;
      } else {
        if (++digits <= 6) value = value * 10 + (parameters[i] - '0');
      }
    }
    auto number = [&numbers](std::size_t i, int fallback) {
      return i < numbers.size() && numbers[i] >= 0 ? numbers[i] : fallback;
    };
    if (privateMode && (final == 'h' || final == 'l') && numbers.size() == 1) {
      if (numbers[0] == 25) {
        cursorVisible_ = final == 'h';
      } else if (numbers[0] == 7) {
        autowrap_ = final == 'h';
      } else if (numbers[0] == 2004) {
        bracketedPaste_ = final == 'h';
      } else {
        fault("private mode " + std::to_string(numbers[0]));
      }
    } else if (privateMode) {
      fault(std::string("private sequence ending in ") + final);
    } else if (spaces == 1 && final == 'q') {
      cursorStyle_ = number(0, 0);
    } else if (spaces != 0) {
      fault(std::string("sequence with intermediate, ending in ") + final);
    } else if (final == 'H') {
      row_ = std::clamp(number(0, 1), 1, rows_);
      column_ = std::clamp(number(1, 1), 1, columns_);
      pendingWrap_ = false;
    } else if (final == 'C') {
      column_ = std::min(column_ + number(0, 1), columns_);
      pendingWrap_ = false;
    } else if (final == 'J' && number(0, 0) == 2) {
      std::fill(cells_.begin(), cells_.end(), Cell{" ", 39, background_});
      touchAll();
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
          fault("SGR " + std::to_string(p));
        }
      }
    } else {
      fault(std::string("sequence ending in ") + final);
    }
    return end + 1;
  }

  void lineFeed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    ++scrolledOff_;
    topRow_ = (topRow_ + 1) % rows_;
    touchAll();  // every row now shows the one below it
    std::fill_n(&cell(rows_, 1), columns_, Cell{" ", 39, background_});
  }

  void print(std::string_view glyph) {
    if (pendingWrap_) {
      column_ = 1;
      lineFeed();
      pendingWrap_ = false;
    }
    cell(row_, column_) = Cell{glyph, foreground_, background_};
    touched_[static_cast<std::size_t>(row_ - 1)] = true;
    if (column_ < columns_) {
      ++column_;
    } else if (autowrap_) {
      pendingWrap_ = true;
    }
  }

  // Prints a run of ASCII characters as print() would one at a time, a row's worth at once: a
  // frame is mostly such runs.
  void printAscii(std::string_view text) {
    const char* next = text.data();
    const char* const end = next + text.size();
    while (next != end) {
      if (pendingWrap_) {
        column_ = 1;
        lineFeed();
        pendingWrap_ = false;
      }
      touched_[static_cast<std::size_t>(row_ - 1)] = 1;
      Cell printed(" ", foreground_, background_);
      // The cursor moves on after each character until the last column, where it stays.
      Cell* at = &cell(row_, column_);
      Cell* const lastColumn = &cell(row_, columns_);
      for (; next != end && at != lastColumn; ++next, ++at) {
        printed.bytes[0] = *next;
        *at = printed;
      }
      column_ = static_cast<int>(at - &cell(row_, 1)) + 1;
      if (next == end) break;
      printed.bytes[0] = *next++;
      *at = printed;
      if (autowrap_) pendingWrap_ = true;
    }
  }

  std::vector<int> numbers_;  // the parameters of the sequence being parsed
  std::vector<Cell> cells_;
  // By screen row from 1, as touched() tells; a byte each, since print() marks one per glyph.
  std::vector<unsigned char> touched_;
  int topRow_ = 0;
  bool pendingWrap_ = false;
};

// The SGR numbers of the grid's colours, written out independently of the renderer.
inline constexpr std::array<int, 16> kForegroundSgr = {30, 34, 32, 36, 31, 35, 33, 37,
                                                       90, 94, 92, 96, 91, 95, 93, 97};
inline constexpr std::array<int, 8> kBackgroundSgr = {40, 44, 42, 46, 41, 45, 43, 47};

// The grid rows (columns) above (left of) the part of `image` that a terminal of `rows` by
// `columns` shows: as few as keep the grid's cursor on it.
inline int windowTopFor(const ScreenImage& image, int rows) {
  return std::max(0, std::clamp(image.cursorRow, 1, kScreenRows) - std::min(rows, kScreenRows));
}
inline int windowLeftFor(const ScreenImage& image, int columns) {
  return std::max(
      0, std::clamp(image.cursorColumn, 1, kScreenColumns) - std::min(columns, kScreenColumns));
}

// Empty when the terminal shows the window of the image that keeps its cursor in view (and
// blanks beyond the grid); otherwise the first cell that differs. `skipRow(row)`, when given,
// names terminal rows known to be as they were when last found right, which are not compared
// again. A template rather than a std::function, which would allocate at each call.
template <typename SkipRow = bool (*)(int)>
std::string differenceFromImage(
    const TerminalModel& terminal, const ScreenImage& image, TerminalOptions options = {},
    SkipRow skipRow = [](int) { return false; }) {
  // Cells are compared as words, each expected word put together from a glyph part and a colour
  // part made once: a screen of them after every frame is most of the fuzz target's work.
  using Word = std::uint64_t;
  auto word = [](const TerminalModel::Cell& cell) { return std::bit_cast<Word>(cell); };
  // A cell holding only colours: its glyph bytes and size are zero.
  auto colourWord = [&word](int foregroundSgr, int backgroundSgr) {
    TerminalModel::Cell cell(std::string_view(), foregroundSgr, backgroundSgr);
    cell.bytes = {};
    return word(cell);
  };
  struct Words {
    std::array<std::array<Word, 256>, 2> glyphs;  // by locale, then code; colours zero
    std::array<Word, 16 * 8> colours;             // by foreground * 8 + background
    Word colourMask;                              // the colour bytes of a cell
  };
  static const Words kWords = [&] {
    Words words{};
    for (int code = 0; code < 256; ++code) {
      for (int utf8 = 0; utf8 < 2; ++utf8) {
        words.glyphs[utf8][code] = word(
            TerminalModel::Cell(glyphBytes(static_cast<unsigned char>(code), utf8 != 0), 0, 0));
      }
    }
    for (int foreground = 0; foreground < 16; ++foreground) {
      for (int background = 0; background < 8; ++background) {
        words.colours[foreground * 8 + background] =
            colourWord(kForegroundSgr[foreground], kBackgroundSgr[background]);
      }
    }
    words.colourMask = colourWord(0xff, 0xff);
    return words;
  }();
  // Looked up by pointer: a cell's code and colours index them without a bounds check.
  const Word* const glyphs = kWords.glyphs[options.utf8 ? 1 : 0].data();
  const Word* const colours = kWords.colours.data();
  const Word blank = glyphs[static_cast<unsigned char>(' ')];
  const int top = windowTopFor(image, terminal.rows_);
  const int left = windowLeftFor(image, terminal.columns_);
  for (int row = 1; row <= terminal.rows_; ++row) {
    if (skipRow(row)) continue;
    const TerminalModel::Cell* shownRow = &terminal.at(row, 1);
    const ScreenCell* gridRow = row + top <= kScreenRows ? &image.at(row + top, 1 + left) : nullptr;
    const int gridColumns =
        gridRow != nullptr ? std::min(terminal.columns_, kScreenColumns - left) : 0;
    // Walked by pointer, the terminal's cells beside the grid's.
    const TerminalModel::Cell* const rowEnd = shownRow + terminal.columns_;
    const TerminalModel::Cell* const gridEnd = shownRow + gridColumns;
    const ScreenCell* cell = gridRow;
    for (const TerminalModel::Cell* shown = shownRow; shown != rowEnd; ++shown) {
      const Word shownWord = word(*shown);
      // Beyond the grid: blanks, in whatever colours the terminal has there.
      Word expected = blank | (shownWord & kWords.colourMask);
      if (shown < gridEnd) {
        expected =
            glyphs[cell->code] | (options.colour ? colours[cell->foreground * 8u + cell->background]
                                                 : shownWord & kWords.colourMask);
        ++cell;
      }
      if (shownWord != expected) {
        const TerminalModel::Cell wanted = std::bit_cast<TerminalModel::Cell>(expected);
        const auto column = static_cast<int>(shown - shownRow) + 1;
        return "row " + std::to_string(row) + " column " + std::to_string(column) + " shows '" +
               shown->glyph() + "' " + std::to_string(shown->foreground) + "/" +
               std::to_string(shown->background) + ", expected '" + wanted.glyph() + "' " +
               std::to_string(wanted.foreground) + "/" + std::to_string(wanted.background);
      }
    }
  }
  return {};
}

}  // namespace tavrin
