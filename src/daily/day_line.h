#pragma once

#include <string>
#include <string_view>

#include "console/console_screen.h"
#include "files/text_reader.h"

namespace tavrin {

// A day line, the one format of the month event files and the personal file, by character
// position from 1: 1 the kind ("B" a birth, "S" an event), 2-5 the date key MMDD, 6-9 the year
// (four blanks for none), 10 the weekday field (blank: every year; "1" to "7": only on that
// weekday, 1 Sunday to 7 Saturday; "C": a continuation line), 11 on the text.

// Whether a line is shown for the day: its characters 2 to 5 equal `dateKey` exactly, and its
// weekday field is a blank or "C", or names `weekday` (0 Saturday to 6 Friday; "7" and "0" both
// mean Saturday, "8" and "9" never match, any other character or none means Saturday).
bool selectDayLine(std::string_view line, std::string_view dateKey, int weekday);

// The date key's place in a day line, characters 2 to 5: a line whose characters there differ
// from `dateKey` is never selected, so a reader may pass over it unread. The key points at
// `dateKey`, which must outlive it: a temporary string is refused.
inline LineKey dayLineKey(std::string_view dateKey) { return LineKey{1, 4, dateKey}; }
LineKey dayLineKey(std::string&& dateKey) = delete;

// Prints a selected line at the cursor by its kind, in colour 14 on 1 with the year in 12 on 1:
// " Born 1875: text", " Born     : text", "   In 1901 text", 11 blanks and the text, or for a
// continuation line 13 blanks and the text; each as separate items, then a line end. A line of
// any other kind prints nothing at all, not even the line end.
void printDayLine(ConsoleScreen& screen, std::string_view line);

}  // namespace tavrin
