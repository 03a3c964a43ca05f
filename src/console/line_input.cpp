#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_failure.h"
#include "console/console_screen.h"

namespace tavrin {
namespace {

// A cell of the screen, counted from 1; column 81 is a pending wrap.
struct Place {
  int row = 1;
  int column = 1;
};

}  // namespace

// One line being typed: the text, the input cursor, and the cells where each character of the
// echo stands, so that an edit redraws only what changed and the freed cells are blanked. The
// places follow the window as the echo scrolls it. The echo goes through the screen's own glyph
// rule, so that it wraps and scrolls like any output.
//
// Tab is not an editing key: like Up and Down it beeps and changes nothing, so that the text
// holds only the characters the user sees.
class LineInput {
 public:
  explicit LineInput(ConsoleScreen& screen)
      : screen_(screen), start_{screen.cursorRow(), screen.cursorColumn()}, end_(start_) {}

  std::string run() {
    for (;;) {
      placeCursor();
      const std::optional<Key> key =
          screen_.waitEditKey(insertMode_ ? CursorShape::kBlock : CursorShape::kUnderline);
      // An ended input is taken as Enter, so that a line being typed from a pipe still ends.
      if (!key || *key == keys::kEnter) break;
      if (*key == keys::kControlC) breakOff();
      if (const std::optional<Paste> paste = key->paste()) {
        if (typePaste(*paste)) break;
        continue;
      }
      handle(*key);
    }
    // The line end starts from the row of the cursor as Enter found it.
    placeCursor();
    screen_.endLine();
    return text_;
  }

 private:
  void handle(const Key& key) {
    if (key.kind() == Key::Kind::kCharacter && key.code() >= ' ') {
      type(key.code());
    } else if (key == keys::kBackspace) {
      if (cursor_ > 0) erase(cursor_ - 1);
    } else if (key == keys::kEscape) {
      text_.clear();
      cursor_ = 0;
      redrawFrom(0);
    } else if (key == keys::kInsert) {
      insertMode_ = !insertMode_;
    } else if (key == keys::kDelete) {
      if (cursor_ < text_.size()) erase(cursor_);
    } else if (key == keys::kLeft) {
      if (cursor_ > 0) --cursor_;
    } else if (key == keys::kRight) {
      if (cursor_ < text_.size()) {
        ++cursor_;
      } else {
        type(' ');
      }
    } else if (key == keys::kHome) {
      cursor_ = 0;
    } else if (key == keys::kEnd) {
      cursor_ = text_.size();
    } else {
      screen_.beep();
    }
  }

  // A paste is typed up to its first line end, which then ends the line as Enter does (the
  // result says so). What cannot be typed, and what came after that line end, is left out with
  // one beep for the whole paste.
  bool typePaste(const Paste& paste) {
    bool refused = paste.cut;
    for (char c : paste.codes) {
      const auto code = static_cast<unsigned char>(c);
      if (code < ' ' || !enter(code)) refused = true;
    }
    if (refused) screen_.beep();
    return paste.lineEnd;
  }

  void type(unsigned char code) {
    if (!enter(code)) screen_.beep();
  }

  // Enters a typed character at the input cursor: over the one there in overwrite mode, before
  // it in insert mode, or at the end of the text. False, and nothing entered, when the text is
  // full.
  bool enter(unsigned char code) {
    const char c = static_cast<char>(code);
    const bool grows = insertMode_ || cursor_ == text_.size();
    if (grows && text_.size() >= kLongestTypedLine) return false;
    if (insertMode_) {
      text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(cursor_), c);
    } else if (cursor_ == text_.size()) {
      text_ += c;
    } else {
      text_[cursor_] = c;
    }
    redrawFrom(cursor_);
    ++cursor_;
    return true;
  }

  void erase(std::size_t index) {
    text_.erase(index, 1);
    cursor_ = index;
    redrawFrom(index);
  }

  // Draws the text from `index` on: over the cells it held before, blanks on the cells it no
  // longer needs, and through the character procedure for the characters that are new.
  void redrawFrom(std::size_t index) {
    const std::size_t kept = std::min(text_.size(), places_.size());
    for (std::size_t i = index; i < kept; ++i) drawAt(places_[i], text_[i]);
    for (std::size_t i = std::max(index, text_.size()); i < places_.size(); ++i) {
      drawAt(places_[i], ' ');
    }
    if (text_.size() < places_.size()) {
      places_.resize(text_.size());
      end_ = places_.empty() ? start_ : Place{places_.back().row, places_.back().column + 1};
      return;
    }
    screen_.resumeEchoAt(end_.row, end_.column);
    for (std::size_t i = places_.size(); i < text_.size(); ++i) {
      if (screen_.echoGlyph(static_cast<unsigned char>(text_[i]))) followScroll();
      places_.push_back(Place{screen_.cursorRow(), screen_.cursorColumn() - 1});
    }
    end_ = Place{screen_.cursorRow(), screen_.cursorColumn()};
  }

  void drawAt(const Place& place, char c) {
    if (place.row < 1) return;  // scrolled off the top of the window
    screen_.redrawGlyph(place.row, place.column, static_cast<unsigned char>(c));
  }

  // Moves the remembered places up one row with the window; row 25 does not scroll.
  void followScroll() {
    const auto follow = [](Place& place) {
      if (place.row <= kWindowBottom) --place.row;
    };
    for (Place& place : places_) follow(place);
    follow(start_);
    follow(end_);
  }

  void placeCursor() {
    const Place& place = cursor_ < text_.size() ? places_[cursor_] : end_;
    screen_.resumeEchoAt(place.row < 1 ? 1 : place.row, place.column);
  }

  // Control-C: "*Break*" right after the typed text, then the run stops as after an untrapped
  // failure.
  [[noreturn]] void breakOff() {
    screen_.resumeEchoAt(end_.row, end_.column);
    for (char c : UntrappedFailure::kBreakText) screen_.echoGlyph(static_cast<unsigned char>(c));
    throw UntrappedFailure::brokenOff();
  }

  ConsoleScreen& screen_;
  std::string text_;
  std::vector<Place> places_;  // the cell of each character of text_
  Place start_;
  Place end_;  // the cursor's place after the last character
  std::size_t cursor_ = 0;
  bool insertMode_ = false;
};

std::string ConsoleScreen::readLine() {
  if (terminal_.readsWholeLines()) return readWholeLine();
  return LineInput(*this).run();
}

}  // namespace tavrin
