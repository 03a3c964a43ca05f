// Random frames and resizes through the terminal renderer, replayed into the model terminal: after
// every frame the terminal must show the window of the grid that keeps its cursor in view (all of
// it on a large terminal), the cursor where the grid has it, line wrap on and the terminal's own
// colours set, and no byte the model does not understand.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "host/terminal_renderer.h"
#include "tests/support/terminal_model.h"

namespace {

using tavrin::fuzz::check;

// Reads the fuzz input a byte at a time; 0 once it is used up.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Checks what the terminal shows after a frame. A row is compared again only where something
// may have changed it since it was last found right: the terminal wrote, cleared or scrolled it,
// the grid row it shows changed, or the window onto the grid moved. Every other row is as it was
// then, so the comparison over the whole screen after every frame finds nothing more.
class ShownCheck {
 public:
  explicit ShownCheck(tavrin::TerminalOptions options) : options_(options) {
    gridRowChanged_.fill(true);
  }

  void gridRowChanged(int row) { gridRowChanged_[static_cast<std::size_t>(row)] = true; }
  void gridChanged() { gridRowChanged_.fill(true); }

  void operator()(tavrin::TerminalModel& terminal, const tavrin::ScreenImage& image) {
    check(terminal.faults_.empty());
    const int top = tavrin::windowTopFor(image, terminal.rows_);
    const int left = tavrin::windowLeftFor(image, terminal.columns_);
    const bool sameWindow = top == top_ && left == left_;
    check(tavrin::differenceFromImage(terminal, image, options_, [&](int row) {
            return sameWindow && !terminal.touched(row) &&
                   (row + top > tavrin::kScreenRows ||
                    !gridRowChanged_[static_cast<std::size_t>(row + top)]);
          }).empty());
    terminal.untouch();
    gridRowChanged_.fill(false);
    top_ = top;
    left_ = left;
    check(terminal.autowrap_);
    check(terminal.foreground_ == 39 && terminal.background_ == 49);
    check(terminal.bracketedPaste_);
    check(terminal.row_ == std::min(image.cursorRow, terminal.rows_));
    check(terminal.column_ ==
          std::min({image.cursorColumn, tavrin::kScreenColumns, terminal.columns_}));
    check(terminal.cursorVisible_ == (image.cursorShape != tavrin::CursorShape::kHidden));
  }

 private:
  tavrin::TerminalOptions options_;
  std::array<bool, tavrin::kScreenRows + 1> gridRowChanged_{};  // by grid row from 1
  int top_ = -1;
  int left_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const unsigned flags = input.byte();
  const tavrin::TerminalOptions options{(flags & 1u) == 0, (flags & 2u) == 0};
  int rows = 1 + static_cast<int>(input.byte() % 40);
  int columns = 1 + static_cast<int>(input.byte() % 120);
  // One terminal's memory serves every input; reset() makes it new.
  static tavrin::TerminalModel terminal(1, 1);
  terminal.reset(rows, columns, true);
  tavrin::TerminalRenderer renderer(options, rows, columns);
  tavrin::ScreenImage image;
  ShownCheck checkShown(options);
  // A cleared screen is filled in when something next looks at the image, so that a run of
  // clears fills it once.
  std::optional<tavrin::ScreenCell> clearedTo;
  auto settle = [&image, &clearedTo] {
    if (!clearedTo) return;
    std::fill(image.cells.begin(), image.cells.end(), *clearedTo);
    clearedTo.reset();
  };
  // Each frame is checked cell by cell; a bound on them keeps every input quick to run.
  int framesLeft = 16;
  while (input.more() && framesLeft > 0) {
    const unsigned step = input.byte();
    switch (step % 8) {
      case 0: {
        // A resize: the terminal keeps its modes, its content is anyone's guess.
        rows = 1 + static_cast<int>(input.byte() % 40);
        columns = 1 + static_cast<int>(input.byte() % 120);
        const bool cursorVisible = terminal.cursorVisible_;
        const int cursorStyle = terminal.cursorStyle_;
        const bool autowrap = terminal.autowrap_;
        const bool bracketedPaste = terminal.bracketedPaste_;
        terminal.reset(rows, columns, true);
        terminal.cursorVisible_ = cursorVisible;
        terminal.cursorStyle_ = cursorStyle;
        terminal.autowrap_ = autowrap;
        terminal.bracketedPaste_ = bracketedPaste;
        renderer.resize(rows, columns);
        break;
      }
      case 1:
        image.cursorRow = 1 + static_cast<int>(input.byte() % tavrin::kScreenRows);
        image.cursorColumn = 1 + static_cast<int>(input.byte() % (tavrin::kScreenColumns + 1));
        image.cursorShape = static_cast<tavrin::CursorShape>(input.byte() % 3);
        break;
      case 2: {
        // A run of one cell, as a line of text in one colour.
        const int row = 1 + static_cast<int>(input.byte() % tavrin::kScreenRows);
        const int column = 1 + static_cast<int>(input.byte() % tavrin::kScreenColumns);
        const int length = 1 + static_cast<int>(input.byte() % 80);
        const tavrin::ScreenCell cell{static_cast<unsigned char>(input.byte()),
                                      static_cast<unsigned char>(input.byte() % 16),
                                      static_cast<unsigned char>(input.byte() % 8)};
        settle();
        for (int c = column; c < column + length && c <= tavrin::kScreenColumns; ++c) {
          image.at(row, c) = cell;
        }
        checkShown.gridRowChanged(row);
        break;
      }
      case 3:
        // A cleared screen in one colour pair.
        clearedTo = tavrin::ScreenCell{' ', static_cast<unsigned char>(input.byte() % 16),
                                       static_cast<unsigned char>(input.byte() % 8)};
        checkShown.gridChanged();
        break;
      default: {
        --framesLeft;
        settle();
        const std::string_view bytes = renderer.render(image);
        terminal.replay(bytes);
        checkShown(terminal, image);
        // Nothing changed, nothing sent.
        check(renderer.render(image).empty());
        break;
      }
    }
  }
  settle();
  terminal.replay(renderer.render(image));
  checkShown(terminal, image);
  terminal.replay(renderer.finish());
  check(terminal.faults_.empty());
  check(terminal.autowrap_ && terminal.cursorVisible_ && !terminal.bracketedPaste_);
  check(terminal.foreground_ == 39 && terminal.background_ == 49);
  return 0;
}
