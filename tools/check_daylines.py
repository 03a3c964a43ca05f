#!/usr/bin/env python3
"""Checks month event files against the day-line format, and measures what they give a day.

    check_daylines.py [--sources FILE...] DIR

For the twelve files DIR/Jan.dat ... DIR/Dec.dat it reports, as NAME:LINE: fault, every line
that the program would misread or show badly: a field out of its shape, a control byte, a text
too long for its row, a continuation line that does not follow its line, a day with more lines
than a page keeps, a year left in the text that belongs in the year field, and (with the
calendar(1) files the data came from as --sources) a `?` that those files do not hold. Then it
prints the figures of the data: its lines, and the entries that a date shows every year
(least, median, most, and the dates with fewer than three). The exit status is 1 when it
found a fault, 2 when a file cannot be read.

It is written against the format, not against the converter, so that the two check each other.
"""

import argparse
import re
import statistics
import sys
import unicodedata
from pathlib import Path

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
MONTH_DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
# Columns left for the text after the fixed part that the daily page prints for each line.
ROOM = {"B": 68, "S": 69, "C": 67}
MAX_LINES_OF_A_DAY = 24

# Where a year that belongs in the year field stands in a text when it was left there.
# "..., 70" and "... 1959" and "... (1959)" at the end, with or without an AD.
YEAR_AT_END = re.compile(
    r"(?:,\s*(?P<short>\d{1,4})|\s(?P<long>\d{4})|\((?P<paren>\d{4})\))"
    r"(?:\s*(?:AD|A\.D\.|CE))?\.?$")
# A year between a comma and a closing remark: "..., 1959 (3rd Friday)", "(..., 1970)".
YEAR_BY_REMARK = re.compile(r",\s*(?P<long>\d{4})(?:\s*\([^()]*\)|\))\.?$")
# The year of a birth: "born 1950", "born, 1797", "born in 1950" (never a BC one).
YEAR_OF_BIRTH = re.compile(r"(?:^|\s)born,?\s+(?:in\s+)?(?P<long>\d{3,4})(?![\w-]|\s*B\.?C)",
                           re.IGNORECASE)


def day_line_faults(line, month):
    """What is wrong with one line of a month file (bytes without its CR LF); [] when
    nothing."""
    faults = []
    if len(line) < 11:
        return ["shorter than 11 characters"]
    kind, key, year, weekday = chr(line[0]), line[1:5], line[5:9], chr(line[9])
    text = line[10:]
    if kind not in "BS":
        faults.append(f"kind {kind!r}")
    if not key.isdigit() or int(key[:2]) != month or not 1 <= int(key[2:]) <= MONTH_DAYS[month - 1]:
        faults.append(f"date key {key!r} not a day of month {month}")
    if not (year == b"    " or re.fullmatch(rb" *[1-9][0-9]*", year)):
        faults.append(f"year field {year!r}")
    if weekday not in " 1234567C":
        faults.append(f"weekday field {weekday!r}")
    if weekday == "C" and year != b"    ":
        faults.append("continuation line with a year")
    if any(b < 32 or b == 127 for b in line):
        faults.append("control byte")
    if not text.strip() or text != text.strip():
        faults.append("empty text, or blanks around it")
    if len(text) > ROOM.get("C" if weekday == "C" else kind, ROOM["C"]):
        faults.append(f"text of {len(text)} characters does not fit its row")
    return faults


def split_lines(data):
    """The lines of a month file without their CR LF."""
    return data[:-2].split(b"\r\n") if data.endswith(b"\r\n") else data.split(b"\r\n")


def file_faults(data, month):
    """Faults of a whole month file: its lines, line ends, continuations and day limits,
    as (line number, fault); 0 for the file as a whole."""
    if not data:
        return []
    if not data.endswith(b"\r\n"):
        return [(0, "does not end with CR LF")]
    faults = []
    previous = None
    every_year, by_weekday = {}, {}
    for number, line in enumerate(split_lines(data), start=1):
        if b"\n" in line or b"\r" in line:
            faults.append((number, "a bare CR or LF"))
            continue
        faults += [(number, fault) for fault in day_line_faults(line, month)]
        if len(line) < 11:
            continue
        key, weekday = line[1:5], chr(line[9])
        if weekday == "C":
            # A continuation is selected by its date alone, so it must follow a line of the
            # same date that is shown every year.
            if previous is None or previous[1:5] != key or chr(previous[9]) not in " C":
                faults.append((number, "continuation without its line before"))
        if weekday in " C":
            every_year[key] = every_year.get(key, 0) + 1
        else:
            by_weekday.setdefault(key, {}).setdefault(weekday, 0)
            by_weekday[key][weekday] += 1
        previous = line
    for key in sorted(set(every_year) | set(by_weekday)):
        counted = every_year.get(key, 0) + max(by_weekday.get(key, {}).values(), default=0)
        if counted > MAX_LINES_OF_A_DAY:
            faults.append((0, f"{key.decode()}: {counted} lines in one year"))
    return faults


def entries_of(data):
    """The entries of a month file as lists of (line number, line): a line with its
    continuation lines, or a weekday line with the lines of the same date and weekday that
    carry its text on without a year."""
    entries = []
    for number, line in enumerate(split_lines(data), start=1):
        if len(line) < 11:
            continue
        head = entries[-1][0][1] if entries else None
        weekday = line[9:10]
        goes_on = head is not None and head[1:5] == line[1:5] and (
            weekday == b"C" or (weekday in b"1234567" and head[9:10] == weekday
                                and line[5:9] == b"    "))
        if goes_on:
            entries[-1].append((number, line))
        else:
            entries.append([(number, line)])
    return entries


def years_in(text):
    """The years that stand in a text where the year field should have taken them."""
    found = []
    for pattern in (YEAR_AT_END, YEAR_BY_REMARK, YEAR_OF_BIRTH):
        for match in pattern.finditer(text):
            groups = match.groupdict()
            digits = groups.get("long") or groups.get("short") or groups.get("paren")
            if digits and 1 <= int(digits) <= 2100:
                found.append(int(digits))
    return found


def year_faults(data):
    """Lines whose text keeps a year that belongs in the entry's year field: any such year
    when the field is empty, the field's own year when it is not."""
    faults = []
    for entry in entries_of(data):
        field = entry[0][1][5:9].strip()
        for number, line in entry:
            text = line[10:].decode("cp437")
            for year in years_in(text):
                if not field:
                    faults.append((number, f"year {year} left in the text, none in the field"))
                elif year == int(field):
                    faults.append((number, f"year {year} both in the field and in the text"))
    return faults


def fold(text):
    """A text reduced to ASCII for comparing a converted text with its source."""
    plain = unicodedata.normalize("NFKD", text)
    return "".join(c for c in plain if c.isascii() and not unicodedata.combining(c))


def question_mark_faults(data, source_text):
    """Lines holding a `?` in a word that the source texts do not hold: a character that
    could not be converted and was written as a question mark."""
    faults = []
    for number, line in enumerate(split_lines(data), start=1):
        text = line[10:].decode("cp437")
        for word in text.split():
            if "?" in word and fold(word) not in source_text:
                faults.append((number, f"{word!r}: a `?` that is not in the source"))
    return faults


def read_sources(paths):
    return fold(" ".join(Path(p).read_bytes().decode("utf-8", "replace").replace("\t", " ")
                         for p in paths))


def figures(files):
    """What the month files give, from {month number: bytes}: their lines and the entries
    that each date of the year shows every year."""
    lines = 0
    every_year = {(m, d): 0 for m in range(1, 13) for d in range(1, MONTH_DAYS[m - 1] + 1)}
    for month, data in files.items():
        for line in split_lines(data) if data else []:
            lines += 1
            if len(line) >= 11 and line[9:10] == b" " and line[3:5].isdigit():
                date = (month, int(line[3:5]))
                if date in every_year:
                    every_year[date] += 1
    counts = list(every_year.values())
    return {"lines": lines, "least": min(counts), "median": statistics.median(counts),
            "most": max(counts), "below_three": sum(1 for c in counts if c < 3)}


def figures_text(found):
    """The figures as the README states them."""
    median = found["median"]
    median = int(median) if median == int(median) else median
    return (f"The month files hold {found['lines']:,} day lines. The entries that a date "
            f"shows every year number at least {found['least']}, {median} on the median date "
            f"and at most {found['most']}; {found['below_three']} dates have fewer than three.")


def check(directory, sources=()):
    """Faults (name, line, fault) and figures of the month files in a directory."""
    source_text = read_sources(sources) if sources else None
    files = {}
    faults = []
    for number, month in enumerate(MONTHS, start=1):
        name = f"{month}.dat"
        data = (Path(directory) / name).read_bytes()
        files[number] = data
        found = file_faults(data, number)
        if not any(line == 0 for line, _ in found):
            found += year_faults(data)
            if source_text is not None:
                found += question_mark_faults(data, source_text)
        faults += [(name, line, fault) for line, fault in found]
    return faults, figures(files)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Check month event files and measure them.")
    parser.add_argument("directory", metavar="DIR", help="where Jan.dat ... Dec.dat are")
    parser.add_argument("--sources", nargs="+", default=[], metavar="FILE",
                        help="the calendar(1) files the data was converted from")
    args = parser.parse_args(argv)
    try:
        faults, found = check(args.directory, args.sources)
    except OSError as error:
        print(f"{error.filename}: {error.strerror}", file=sys.stderr)
        return 2
    for name, line, fault in faults:
        print(f"{name}:{line}: {fault}" if line else f"{name}: {fault}")
    print(figures_text(found))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
