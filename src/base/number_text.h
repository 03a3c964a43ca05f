#pragma once

#include <string>

namespace tavrin {

// The number text of a value: a sign character (a blank, or "-" for a negative value) followed by
// the digits, in plain or exponent form; without the trailing blank that writeNumber and
// writeNumberLine add. 23 gives " 23", -1 gives "-1", 0.5 gives " .5", 12345678 gives
// " 1.234568E+07".
std::string numberText(float value);

// The numeric value of a text: the number it begins with after leading blanks (sign, digits,
// decimal point, exponent; blanks, tabs and line feeds inside skipped; "&H" and "&O" for
// hexadecimal and octal), rounded to single precision; 0 for a text that begins with no number.
float numericValue(const std::string& text);

}  // namespace tavrin
