#pragma once

#include <string>

#include "host/host.h"

namespace tavrin {

// The grid's characters as plain UTF-8 text, for output that is not a terminal: one line per
// row, each ending in "\n", trailing blanks of a row and trailing empty rows left out. Every code
// shows as its glyph (0 as a blank), so no control code is ever written.
std::string textDump(const ScreenImage& image);

}  // namespace tavrin
