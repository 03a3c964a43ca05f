#!/usr/bin/env python3
"""Turns calendar(1)-format date files into TAVRIN day lines.

A day line is: kind (B a birth, S an event), MMDD, a four-character year (four
blanks when none), a weekday field (blank: every year; 1 Sunday ... 7 Saturday:
only when the date falls on that weekday; C: continuation of the line before),
then the text. Output is code page 437 with CR LF line ends.

By default the converter writes the twelve month event files Jan.dat ... Dec.dat
into --out-dir; with --personal it writes one stream of day lines to standard
output, ready to be appended to personal.dat:

    calendar_to_daylines.py --personal mydates >> ~/.local/share/tavrin/personal.dat

Warnings (file:line: ...) and a summary of what was left out go to standard error.
"""

import argparse
import dataclasses
import re
import sys
import unicodedata
from pathlib import Path

MONTH_FILES = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
# The longest a month can be; February keeps its 29th.
MONTH_DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
MONTH_NAMES = ["january", "february", "march", "april", "may", "june", "july", "august",
               "september", "october", "november", "december"]
WEEKDAY_NAMES = ["sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"]
ORDINALS = {"first": 1, "second": 2, "third": 3, "fourth": 4, "fifth": 5, "last": -1}

# Where each kind of line starts its text on the 80-column screen: " Born YYYY: " puts a
# birth's text at column 13, "   In YYYY " an event's at column 12, 13 blanks a continuation's
# at column 14. A text longer than what is left would move to the next row on its own.
SCREEN_WIDTH = 80
TEXT_ROOM = {"B": SCREEN_WIDTH - 12, "S": SCREEN_WIDTH - 11, "C": SCREEN_WIDTH - 13}

# With the header's nine rows and the pause rows, 24 lines of a day plus a few personal
# ones are what the daily page shows without anything scrolling away unseen.
DEFAULT_MAX_LINES = 24

# Dates that move from year to year by rules other than "the Nth weekday of a month".
MOVING_NAMES = {"easter", "paskha", "chinesenewyear", "newmoon", "fullmoon", "marequinox",
                "junsolstice", "sepequinox", "decsolstice", "advent", "cny", "pesach"}

# Punctuation outside code page 437 that has a plain-ASCII reading.
ASCII_STAND_INS = {
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201b": "'", "\u201c": '"', "\u201d": '"',
    "\u201e": '"', "\u2013": "-", "\u2014": "-", "\u2212": "-", "\u2026": "...", "\u00d7": "x",
    "\u2022": "*", "\u20ac": "EUR", "\u00a9": "(c)", "\u00ae": "(R)", "\u2122": "(TM)",
    "\u00a0": " ",
}


def to_cp437(text):
    """Encodes text as code page 437, transliterating what the code page lacks."""
    out = bytearray()
    for char in text:
        char = ASCII_STAND_INS.get(char, char)
        for piece in char:
            try:
                out += piece.encode("cp437")
                continue
            except UnicodeEncodeError:
                pass
            plain = "".join(c for c in unicodedata.normalize("NFKD", piece)
                            if not unicodedata.combining(c))
            try:
                out += plain.encode("cp437") if plain else b"?"
            except UnicodeEncodeError:
                out += plain.encode("ascii", "replace")
    return bytes(out)


@dataclasses.dataclass
class Entry:
    """One dated item of a source file, with its continuation lines joined."""
    origin: str  # file:line of its first line, for warnings
    order: int  # position in the input, for a stable output order
    text: str
    month: int = 0
    day: int = 0
    weekday: int = 0  # 1 Sunday ... 7 Saturday for an Nth-weekday entry
    nth: int = 0  # which one of that weekday in the month; -1 the last
    kind: str = "S"
    year: str = "    "


@dataclasses.dataclass
class Placed:
    """An entry's lines on one date, as counted there."""
    entry: Entry
    lines: list
    weekday: int  # 0 when the lines show every year


class Report:
    def __init__(self):
        self.warnings = 0
        self.counts = {}

    def warn(self, origin, message):
        self.warnings += 1
        print(f"{origin}: warning: {message}", file=sys.stderr)

    def count(self, what, n=1):
        self.counts[what] = self.counts.get(what, 0) + n


class Converter:
    def __init__(self, report, max_lines):
        self.report = report
        self.max_lines = max_lines
        self.entries = []
        self.moving_names = set(MOVING_NAMES)

    # ----- reading -----

    def read_file(self, name, data):
        in_comment = False
        current = None
        skipping = False
        fallback = "latin-1"  # for lines that are not UTF-8, unless LANG= names a charset
        for number, raw in enumerate(data.split(b"\n"), start=1):
            origin = f"{name}:{number}"
            raw = raw.rstrip(b"\r")
            try:
                line = raw.decode("utf-8")
            except UnicodeDecodeError:
                line = raw.decode(fallback, errors="replace")
            line, in_comment = strip_comments(line, in_comment)
            if not line.strip():
                current, skipping = None, False
                continue
            if line[0] in " \t":
                if current is not None:
                    current.text += " " + line.strip()
                elif not skipping:
                    self.report.warn(origin, "continuation line without an entry before it")
                continue
            current, skipping = None, False
            if line.startswith("#"):
                continue
            define = re.match(r"([A-Za-z_]\w*)=(.*)$", line.strip())
            if define:
                key, value = define.group(1), define.group(2).strip()
                if key == "LANG" and "." in value:
                    fallback = charset_of(value.split(".", 1)[1])
                elif key.lower() in MOVING_NAMES and value:
                    self.moving_names.add(value.lower())
                continue
            current = self.read_entry(origin, line)
            skipping = current is None  # its continuation lines go with it

    def read_entry(self, origin, line):
        if "\t" in line:
            when, text = line.split("\t", 1)
        else:
            # Without a tab, the date is the first one or two words.
            words = line.split(None, 2)
            if len(words) >= 2 and parse_when(" ".join(words[:2]), self.moving_names)[0] == "fixed":
                when, text = " ".join(words[:2]), words[2] if len(words) > 2 else ""
            else:
                when, _, text = line.partition(" ")
        shape, date = parse_when(when.strip(), self.moving_names)
        if shape == "moving":
            self.report.count("moving dates left out")
            return None
        if shape == "repeating":
            self.report.count("repeating dates left out")
            return None
        if shape is None:
            self.report.warn(origin, f"no date that can be read: {when.strip()!r}")
            return None
        entry = Entry(origin=origin, order=len(self.entries), text=text.strip())
        if shape == "fixed":
            entry.month, entry.day = date
        else:
            entry.month, entry.weekday, entry.nth = date
        self.entries.append(entry)
        return entry

    # ----- shaping -----

    def shape(self, entry):
        """Settles kind, year and clean text; False when nothing is left to show."""
        text = clean_text(entry.text)
        if text != " ".join(entry.text.split()):
            self.report.warn(entry.origin, "control characters replaced")
        text, year, bc = split_year(text)
        if bc:
            self.report.count("BC dates kept without a year field")
        text, born_year, born = split_birth(text)
        if born:
            entry.kind = "B"
            year = year or born_year
        entry.year = format_year(year) if year else "    "
        entry.text = text
        if not text:
            self.report.warn(entry.origin, "entry without text")
            return False
        return True

    def lines_of(self, entry, day):
        """The day lines of an entry on one date."""
        key = f"{entry.month:02d}{day:02d}"
        if entry.weekday:
            # Every piece carries the weekday: a continuation line would show on its own in
            # the years the head line is not selected.
            pieces = wrap(entry.text, TEXT_ROOM[entry.kind], TEXT_ROOM["S"], entry.origin,
                          self.report)
            lines = [entry.kind + key + entry.year + str(entry.weekday) + pieces[0]]
            lines += ["S" + key + "    " + str(entry.weekday) + p for p in pieces[1:]]
            return lines
        pieces = wrap(entry.text, TEXT_ROOM[entry.kind], TEXT_ROOM["C"], entry.origin,
                      self.report)
        lines = [entry.kind + key + entry.year + " " + pieces[0]]
        lines += [entry.kind + key + "    C" + p for p in pieces[1:]]
        return lines

    def place(self):
        """Shaped entries by (month, day), each with its lines there."""
        by_date = {}
        seen = set()
        for entry in self.entries:
            if not self.shape(entry):
                continue
            identity = (entry.month, entry.day, entry.weekday, entry.nth, entry.kind,
                        entry.year, entry.text)
            if identity in seen:
                self.report.count("duplicates left out")
                continue
            seen.add(identity)
            if entry.weekday:
                days = weekday_days(entry.month, entry.nth)
            else:
                days = [entry.day]
            for day in days:
                lines = self.lines_of(entry, day)
                by_date.setdefault((entry.month, day), []).append(
                    Placed(entry, lines, entry.weekday))
        for date, placed in by_date.items():
            self.limit(date, placed)
            placed.sort(key=output_order)
        return by_date

    def limit(self, date, placed):
        """Drops the least valuable entries of a date until its lines fit the limit."""
        if self.max_lines <= 0:
            return
        while counted_lines(placed) > self.max_lines:
            busiest = busiest_weekday(placed)
            candidates = [p for p in placed if p.weekday in (0, busiest)]
            victim = min(candidates, key=value_of)
            placed.remove(victim)
            self.report.count("entries dropped over the limit of a day")
            self.report.warn(victim.entry.origin,
                             f"dropped on {date[0]:02d}/{date[1]:02d}: more than "
                             f"{self.max_lines} lines for that day")

    # ----- writing -----

    def lines_by_month(self):
        months = {m: [] for m in range(1, 13)}
        by_date = self.place()
        for (month, day) in sorted(by_date):
            for placed in by_date[(month, day)]:
                months[month] += placed.lines
        return months


def strip_comments(line, in_comment):
    """Removes /* */ comments, which may span lines; gives the rest and the state after."""
    out = ""
    rest = line
    while rest:
        if in_comment:
            end = rest.find("*/")
            if end < 0:
                return out, True
            rest = rest[end + 2:]
            in_comment = False
        else:
            start = rest.find("/*")
            if start < 0:
                return out + rest, False
            out += rest[:start]
            rest = rest[start + 2:]
            in_comment = True
    if out.strip() == "" and line.strip():
        return "", in_comment
    return out, in_comment


def charset_of(name):
    name = name.lower().replace("_", "-")
    known = {"iso8859-1": "latin-1", "iso8859-15": "iso8859-15", "iso8859-2": "iso8859-2",
             "koi8-r": "koi8-r", "koi8-u": "koi8-u", "cp1251": "cp1251"}
    return known.get(name, "latin-1")


def month_of(word):
    word = word.lower().rstrip(".")
    if word.isdigit():
        number = int(word)
        return number if 1 <= number <= 12 else 0
    if len(word) >= 3:
        for index, name in enumerate(MONTH_NAMES):
            if name.startswith(word):
                return index + 1
    return 0


def weekday_of(word):
    word = word.lower()
    if len(word) >= 3:
        for index, name in enumerate(WEEKDAY_NAMES):
            if name.startswith(word):
                return index + 1
    return 0


WEEKDAY_IN_MONTH = re.compile(r"([A-Za-z]+?)(?:([+-][1-5])|(First|Second|Third|Fourth|Fifth|Last))$",
                              re.IGNORECASE)


def parse_when(when, moving_names):
    """Reads a calendar(1) date: ("fixed", (month, day)), ("weekday", (month, weekday, nth)),
    ("moving", None), ("repeating", None) or (None, None) when it cannot be read."""
    compact = when.replace(" ", "").lower()
    if re.sub(r"[+-]\d+$", "", compact) in moving_names:
        return "moving", None
    if compact.startswith("*"):
        return "repeating", None  # every month
    if compact.endswith("*"):
        return "moving", None  # calendar(1)'s mark for a date that varies
    parts = [p for p in re.split(r"[/ ]+", when.strip()) if p]
    if len(parts) == 1 and weekday_of(parts[0]):
        return "repeating", None  # every week
    if len(parts) != 2:
        return None, None
    first, second = parts
    if first.isdigit() and not second.isdigit() and month_of(second):
        month, rest = month_of(second), first  # "15 Jan"
    else:
        month, rest = month_of(first), second  # "01/15", "Jan 15", "Nov Thu+4", "11/ThuFourth"
    if not month:
        return None, None
    if rest.isdigit():
        day = int(rest)
        if 1 <= day <= MONTH_DAYS[month - 1]:
            return "fixed", (month, day)
        return None, None
    shaped = WEEKDAY_IN_MONTH.match(rest)
    if shaped and weekday_of(shaped.group(1)):
        nth = int(shaped.group(2)) if shaped.group(2) else ORDINALS[shaped.group(3).lower()]
        if nth < -4:
            return None, None
        return "weekday", (month, weekday_of(shaped.group(1)), nth)
    return None, None


def weekday_days(month, nth):
    """The dates on which the nth given weekday of a month can fall (nth -1: the last)."""
    length = MONTH_DAYS[month - 1]
    if nth > 0:
        first = 7 * (nth - 1) + 1
        return [d for d in range(first, first + 7) if d <= length]
    last = length - 7 * (-nth - 1)
    first = last - 6
    if month == 2:
        # February's length varies: a window that ends on the 28th and one that ends on the
        # 29th are both possible, so both are covered.
        first -= 1
    return list(range(first, last + 1))


def clean_text(text):
    text = "".join(c if c.isprintable() or c == " " else " " if c == "\t" else "?"
                   for c in text)
    return " ".join(text.split())


YEAR = r"(\d{1,4})"
# A trailing year: ", 1959", " 1959", "(1959)", "1959 AD", "753 BC", with a final stop.
TRAILING_YEAR = re.compile(
    r"(?P<sep>,|;|\s)\s*(?:\((?P<paren>\d{1,4})\)|(?P<year>\d{1,4})"
    r"(?:\s*(?P<era>AD|A\.D\.|CE|BC|B\.C\.|BCE))?)\.?$")


def split_year(text):
    """Takes a trailing year off the text: (text, year or None, True for a BC year, kept
    in the text)."""
    match = TRAILING_YEAR.search(text)
    if not match:
        return text, None, False
    digits = match.group("paren") or match.group("year")
    era = (match.group("era") or "").replace(".", "").upper()
    if era in ("BC", "BCE"):
        return text, None, True
    if len(digits) < 4 and match.group("sep") != "," and not era:
        return text, None, False  # "at the age of 83", "room 101"
    year = int(digits)
    if year < 1 or year > 2100:
        return text, None, False
    head = text[:match.start()].rstrip(" ,;")
    if not head:
        return text, None, False
    return head, year, False


BORN = re.compile(r"(?:\s+(?:is|was))?\s+born(?![\w-])")


def split_birth(text):
    """Takes the word "born" out of a birth: (text, a year found right after it, is_birth)."""
    match = BORN.search(text)
    if not match or re.match(r"\s+(?:on\s+)?this day|\s+today", text[match.end():]):
        return text, None, False  # "born this day" is a wish, not someone's birth
    head, tail = text[:match.start()], text[match.end():]
    year = None
    right_after = re.match(r",?\s+(\d{3,4})(?=[,;]|$)", tail)
    if right_after and 1 <= int(right_after.group(1)) <= 2100:
        year = int(right_after.group(1))
        tail = tail[right_after.end():]
    if re.match(r"\s+[A-Z]", tail):
        tail = " in" + tail  # "born Shadwell Plantation" reads "in Shadwell Plantation"
    if not tail or tail[0] in ",;":
        head = head.rstrip(" ,")  # "Name, 4th Earl, born 1718" keeps no dangling comma
    return head + tail, year, True


def format_year(year):
    """The four-character year field; shorter years are right-aligned with blanks."""
    return f"{year:>4}"


def wrap(text, first_room, room, origin, report):
    """Splits a text at blanks into pieces that fit: the first in first_room, the rest in room.
    Only a word longer than a whole row is cut, since nothing else can avoid that."""
    pieces = []
    current = ""
    limit = first_room
    for word in text.split(" "):
        candidate = current + " " + word if current else word
        if len(candidate) <= limit:
            current = candidate
            continue
        if current:
            pieces.append(current)
            limit = room
        current = word
        while len(current) > limit:
            report.warn(origin, "a word longer than a row is cut")
            pieces.append(current[:limit])
            current = current[limit:]
            limit = room
    pieces.append(current)
    return pieces


def counted_lines(placed):
    """The most lines that one year can select on a date."""
    fixed = sum(len(p.lines) for p in placed if not p.weekday)
    by_weekday = {}
    for p in placed:
        if p.weekday:
            by_weekday[p.weekday] = by_weekday.get(p.weekday, 0) + len(p.lines)
    return fixed + max(by_weekday.values(), default=0)


def busiest_weekday(placed):
    by_weekday = {}
    for p in placed:
        if p.weekday:
            by_weekday[p.weekday] = by_weekday.get(p.weekday, 0) + len(p.lines)
    if not by_weekday:
        return 0
    return max(sorted(by_weekday), key=lambda w: by_weekday[w])


def value_of(placed):
    """Lower is dropped first: entries with neither a year nor a weekday rule (a weekday
    entry dropped on one date would be missing in some years only), then those that take
    the most lines, then the later ones in the input."""
    entry = placed.entry
    return (entry.year != "    " or placed.weekday != 0, -len(placed.lines), -entry.order)


def output_order(placed):
    """Within a day: every-year lines by year (none last), then weekday lines, input order."""
    entry = placed.entry
    year = entry.year.strip()
    return (placed.weekday != 0, not year, int(year) if year else 0, entry.order)


def encode_lines(lines):
    return b"".join(to_cp437(line) + b"\r\n" for line in lines)


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Convert calendar(1)-format date files into TAVRIN day lines.")
    parser.add_argument("files", nargs="+", metavar="FILE",
                        help="calendar(1)-format files; - reads standard input")
    target = parser.add_mutually_exclusive_group()
    target.add_argument("--out-dir", type=Path, default=Path("."),
                        help="where the twelve month files Jan.dat ... Dec.dat are written "
                             "(default: the current directory)")
    target.add_argument("--personal", action="store_true",
                        help="write one stream of day lines to standard output instead, "
                             "to append to personal.dat")
    parser.add_argument("--max-lines", type=int, default=DEFAULT_MAX_LINES, metavar="N",
                        help=f"most lines kept for one date (default {DEFAULT_MAX_LINES}; "
                             "0: no limit)")
    args = parser.parse_args(argv)

    report = Report()
    converter = Converter(report, args.max_lines)
    for name in args.files:
        if name == "-":
            converter.read_file("<stdin>", sys.stdin.buffer.read())
            continue
        try:
            converter.read_file(name, Path(name).read_bytes())
        except OSError as error:
            print(f"{name}: {error.strerror}", file=sys.stderr)
            return 1

    months = converter.lines_by_month()
    written = sum(len(lines) for lines in months.values())
    try:
        if args.personal:
            sys.stdout.buffer.write(encode_lines([l for m in range(1, 13) for l in months[m]]))
            sys.stdout.buffer.flush()
        else:
            args.out_dir.mkdir(parents=True, exist_ok=True)
            for month in range(1, 13):
                path = args.out_dir / f"{MONTH_FILES[month - 1]}.dat"
                temporary = path.with_name(path.name + ".tmp")
                temporary.write_bytes(encode_lines(months[month]))
                temporary.replace(path)
    except OSError as error:
        print(f"{error.filename or 'output'}: {error.strerror}", file=sys.stderr)
        return 1

    days = len({(m, l[3:5]) for m in months for l in months[m]})
    print(f"{written} day lines written, {days} days of the year covered", file=sys.stderr)
    for what in sorted(report.counts):
        print(f"{report.counts[what]} {what}", file=sys.stderr)
    if report.warnings:
        print(f"{report.warnings} warnings", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
