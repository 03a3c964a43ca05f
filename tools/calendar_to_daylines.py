#!/usr/bin/env python3
"""Turns calendar(1)-format date files into TAVRIN day lines.

A day line is: kind (B a birth, S an event), MMDD, a four-character year (four
blanks when none), a weekday field (blank: every year; 1 Sunday ... 7 Saturday:
only when the date falls on that weekday; C: continuation of the line before),
then the text. Output is code page 437 with CR LF line ends.

By default the converter writes the twelve month event files Jan.dat ... Dec.dat
into --out-dir, and an empty personal.dat where the directory has none, so that the
program can read the directory at once (P=DIR); with --personal it writes one stream of day lines to standard
output, ready to be appended to personal.dat:

    calendar_to_daylines.py --personal mydates >> ~/.local/share/tavrin/personal.dat

Every entry that is left out is named on standard error as file:line: left out: why,
and a summary counts them by reason. The exit status is 0 when everything that could be
read was written, 1 when an entry was left out of a --personal conversion (so that a script
notices a date that did not make it), 2 on a usage error or a file that cannot be read or
written.
"""

import argparse
import dataclasses
import os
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

# The version of TAVRIN this converter comes with (the project's version in CMakeLists.txt).
VERSION = "3.1.0"

# Why an entry is left out; the summary counts by these.
MOVING = "a date that moves from year to year"
EVERY_MONTH = "a date in every month"
EVERY_WEEK = "a day of every week"
UNREADABLE = "no date that can be read"
INCLUDE = "#include is not followed"
WEEKDAY_RULE = "a weekday rule in a file read for its fixed dates"
LONE_CONTINUATION = "a continuation line without an entry before it"
NO_TEXT = "no text"
NOT_CP437 = "characters that code page 437 cannot show"
DUPLICATE = "the same as an entry before it"
OVER_LIMIT = "more lines on its date than a day keeps"

# Stand-ins for characters outside code page 437 that have a close form in it, beyond what
# a canonical decomposition gives (which turns "ń" into "n" but leaves "Ł" as it is).
STAND_INS = {
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201b": "'", "\u2032": "'",
    "\u201c": '"', "\u201d": '"', "\u201e": '"', "\u201f": '"', "\u2033": '"',
    "\u2039": "<", "\u203a": ">", "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-",
    "\u2014": "-", "\u2015": "-", "\u2212": "-", "\u2026": "...", "\u2044": "/", "\u00d7": "x",
    "\u2022": "*", "\u20ac": "EUR", "\u00a9": "(c)", "\u00ae": "(R)", "\u2122": "(TM)",
    "\u00a0": " ",
    "\u0141": "L", "\u0142": "l", "\u00d8": "O", "\u00f8": "o", "\u0110": "D", "\u0111": "d",
    "\u00d0": "D", "\u00f0": "d", "\u0126": "H", "\u0127": "h", "\u0131": "i", "\u0152": "OE",
    "\u0153": "oe", "\u00de": "Th", "\u00fe": "th", "\u0166": "T", "\u0167": "t",
    "\u014a": "N", "\u014b": "n", "\u1e9e": "SS", "\u0138": "k",
}


def cp437_character(char):
    """Bytes of one character in code page 437, or None when it has no close form there."""
    try:
        return char.encode("cp437")
    except UnicodeEncodeError:
        pass
    if char in STAND_INS:
        return STAND_INS[char].encode("cp437")
    if unicodedata.category(char) in ("Cf", "Mn", "Me"):
        return b""  # a soft hyphen, a zero-width space or a stray accent shows nothing
    plain = "".join(c for c in unicodedata.normalize("NFKD", char)
                    if not unicodedata.combining(c))
    out = b""
    for piece in plain:
        try:
            out += piece.encode("cp437")
        except UnicodeEncodeError:
            if piece not in STAND_INS:
                return None
            out += STAND_INS[piece].encode("cp437")
    return out or None


def to_cp437(text):
    """The text in code page 437 with close forms for what it lacks, and the characters
    that have none (an entry with any of those would lose letters)."""
    out = bytearray()
    lost = []
    for char in unicodedata.normalize("NFC", text):
        encoded = cp437_character(char)
        if encoded is None:
            lost.append(char)
        else:
            out += encoded
    return bytes(out), lost


@dataclasses.dataclass
class Entry:
    """One dated item of a source file: its first line and its continuation lines."""
    origin: str  # file:line of its first line, for what is reported
    order: int  # position in the input, for a stable output order
    texts: list  # the text of each source line, a line break kept as a new line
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
        self.left_out = {}

    def warn(self, origin, message):
        self.warnings += 1
        print(f"{origin}: warning: {message}", file=sys.stderr)

    def leave_out(self, origin, reason, detail=""):
        self.left_out[reason] = self.left_out.get(reason, 0) + 1
        # What the file holds is shown, but never as a control code that the terminal obeys.
        shown = "".join(c if c.isprintable() else f"\\x{ord(c):02x}" for c in detail)
        print(f"{origin}: left out: {reason}" + (f": {shown}" if shown else ""),
              file=sys.stderr)

    def count(self, what, n=1):
        self.counts[what] = self.counts.get(what, 0) + n


class Converter:
    def __init__(self, report, max_lines):
        self.report = report
        self.max_lines = max_lines
        self.entries = []
        self.moving_names = set(MOVING_NAMES)

    # ----- reading -----

    def read_file(self, name, data, fixed_dates_only=False):
        in_comment = False
        current = None
        skipping = False
        fallback = "latin-1"  # for lines that are not UTF-8, unless LANG= names a charset
        if data.startswith(b"\xef\xbb\xbf"):
            data = data[3:]  # the byte-order mark some editors put first is no part of a date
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
            if line[0] in " \t" and not self.dated_after_blanks(line):
                if current is not None:
                    current.texts.append(line)
                elif not skipping:
                    self.report.leave_out(origin, unshowable_or(line, LONE_CONTINUATION),
                                          line.strip())
                continue
            current, skipping = None, False
            if line.startswith("#"):
                include = re.match(r"#\s*include\b\s*(.*)", line)
                if include:
                    self.report.leave_out(origin, INCLUDE, include.group(1).strip())
                continue
            define = re.match(r"([A-Za-z_]\w*)=(.*)$", line.strip())
            if define:
                key, value = define.group(1), define.group(2).strip()
                if key == "LANG" and "." in value:
                    fallback = charset_of(value.split(".", 1)[1])
                elif key.lower() in MOVING_NAMES and value:
                    self.moving_names.add(value.lower())
                continue
            current = self.read_entry(origin, line.lstrip(" "), fixed_dates_only)
            skipping = current is None  # its continuation lines go with it

    def dated_after_blanks(self, line):
        """Whether a line that starts with blanks is a dated line all the same: calendar(1)
        reads a date there, so it starts an entry rather than continuing the one before.
        A tab first keeps it a continuation line, and so does text that reads as a date
        only loosely ("Friday we meet" without a tab after "Friday")."""
        if line[0] != " ":
            return False
        line = line.lstrip(" ")
        shape = parse_when(self.split_when(line)[0], self.moving_names)[0]
        return shape == "fixed" or ("\t" in line and shape is not None)

    def split_when(self, line):
        """The date part and the text of a dated line."""
        if "\t" in line:
            when, text = line.split("\t", 1)
            return when.strip(), text
        # Without a tab, the date is the first one or two words.
        words = line.split(None, 2)
        if len(words) >= 2 and parse_when(" ".join(words[:2]), self.moving_names)[0] == "fixed":
            return " ".join(words[:2]), words[2] if len(words) > 2 else ""
        when, _, text = line.partition(" ")
        return when.strip(), text

    def read_entry(self, origin, line, fixed_dates_only):
        when, text = self.split_when(line)
        shape, date = parse_when(when, self.moving_names)
        left_out = {"moving": MOVING, "every month": EVERY_MONTH, "every week": EVERY_WEEK,
                    None: UNREADABLE}
        if shape == "weekday" and fixed_dates_only:
            left_out[shape] = WEEKDAY_RULE
        if shape in left_out:
            reason = left_out[shape]
            if shape is None:
                reason = unshowable_or(line, reason)
            self.report.leave_out(origin, reason, when)
            return None
        entry = Entry(origin=origin, order=len(self.entries), texts=[text])
        if shape == "fixed":
            entry.month, entry.day = date
        else:
            entry.month, entry.weekday, entry.nth = date
        self.entries.append(entry)
        return entry

    # ----- shaping -----

    def shape(self, entry):
        """Settles kind, year and the texts of an entry; False when it is left out."""
        texts = [clean_text(t) for t in entry.texts]
        if any(t != " ".join(raw.split()) for t, raw in zip(texts, entry.texts)):
            self.report.warn(entry.origin, "control characters replaced by blanks")
        texts = [t for t in texts if t] or [""]
        kind, year = "S", None
        for index, text in enumerate(texts):
            text, year, born = split_birth(text)
            if born:
                texts[index], kind = text, "B"
                break
        if year is None:
            texts, year, bc = take_year(texts)
            if bc:
                self.report.count("BC dates kept without a year field")
        if kind == "S" and year is not None:
            # "Cousin Walter's birthday (1962)" is Cousin Walter's birth in 1962.
            birthday = re.fullmatch(r"(.+?)(?:['\u2019]s|s')?\s+birthday", texts[0], re.I)
            if birthday:
                kind, texts[0] = "B", birthday.group(1).rstrip(" ,")
        encoded = [to_cp437(t) for t in texts]
        lost = list(dict.fromkeys(c for _, chars in encoded for c in chars))
        if lost:
            shown = " ".join(lost[:10]) + (" ..." if len(lost) > 10 else "")
            self.report.leave_out(entry.origin, NOT_CP437, shown)
            return False
        # A close form can be a blank (a lone cedilla is one), so blanks are settled after.
        texts = [" ".join(text.decode("cp437").split()) for text, _ in encoded]
        texts = [t for t in texts if t]
        if not texts:
            self.report.leave_out(entry.origin, NO_TEXT)
            return False
        entry.kind = kind
        entry.year = format_year(year) if year is not None else "    "
        entry.texts = texts
        return True

    def lines_of(self, entry, day):
        """The day lines of an entry on one date: each source line starts a line of its own,
        so what the source put on separate lines never runs on as one sentence."""
        key = f"{entry.month:02d}{day:02d}"
        if entry.weekday:
            # Every piece carries the weekday: a continuation line would show on its own in
            # the years the head line is not selected.
            rooms = (TEXT_ROOM[entry.kind], TEXT_ROOM["S"])
            later = "S" + key + "    " + str(entry.weekday)
            head = entry.kind + key + entry.year + str(entry.weekday)
        else:
            rooms = (TEXT_ROOM[entry.kind], TEXT_ROOM["C"])
            later = entry.kind + key + "    C"
            head = entry.kind + key + entry.year + " "
        pieces = []
        for index, text in enumerate(entry.texts):
            first_room = rooms[0] if index == 0 else rooms[1]
            pieces += wrap(text, first_room, rooms[1], entry.origin, self.report)
        return [head + pieces[0]] + [later + p for p in pieces[1:]]

    def place(self):
        """Shaped entries by (month, day), each with its lines there."""
        by_date = {}
        seen = {}
        for entry in self.entries:
            if not self.shape(entry):
                continue
            identity = (entry.month, entry.day, entry.weekday, entry.nth, entry.kind,
                        entry.year, tuple(entry.texts))
            if identity in seen:
                self.report.leave_out(entry.origin, DUPLICATE, seen[identity])
                continue
            seen[identity] = entry.origin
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
            self.report.leave_out(victim.entry.origin, OVER_LIMIT,
                                  f"{date[0]:02d}/{date[1]:02d} keeps {self.max_lines}")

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


def unshowable_or(line, reason):
    """Why a line that cannot be read as it stands is left out: that it is in a script code
    page 437 cannot show (Cyrillic, Greek, ...) when it is, as that is what keeps it out,
    else `reason`."""
    return NOT_CP437 if to_cp437(line)[1] else reason


def parse_when(when, moving_names):
    """Reads a calendar(1) date: ("fixed", (month, day)), ("weekday", (month, weekday, nth)),
    ("moving", None), ("every month", None), ("every week", None) or (None, None) when it
    cannot be read."""
    compact = when.replace(" ", "").lower()
    if re.sub(r"[+-]\d+$", "", compact) in moving_names:
        return "moving", None
    if compact.startswith("*"):
        return "every month", None
    if compact.endswith("*"):
        return "moving", None  # calendar(1)'s mark for a date that varies
    parts = [p for p in re.split(r"[/ ]+", when.strip()) if p]
    if len(parts) == 1 and weekday_of(parts[0]):
        return "every week", None
    if len(parts) != 2:
        return None, None
    first, second = parts
    if first.isdigit() and not second.isdigit() and month_of(second):
        month, rest = month_of(second), first  # "15 Jan"
    else:
        month, rest = month_of(first), second  # "01/15", "Jan 15", "Nov Thu+4", "11/ThuFourth"
    if not month:
        # "SunThird Jun": a weekday of the month named before the month, whose date moves
        # from year to year.
        shaped = WEEKDAY_IN_MONTH.match(first)
        if shaped and weekday_of(shaped.group(1)) and month_of(second):
            return "moving", None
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
    """Blanks for tabs and control characters (a byte 26 would end the file for the reader),
    runs of blanks as one."""
    return " ".join("".join(c if c.isprintable() else " " for c in text).split())


def is_year(digits):
    return 1 <= int(digits) <= 2100


ERA = r"(?:\s*(?P<era>AD|A\.D\.|CE|BC|B\.C\.|BCE))?"
# A year that ends a text: ", 1959", " 1959", "(1959)", "1959 AD", "753 BC", a final stop.
TRAILING_YEAR = re.compile(
    r"(?P<sep>,|;|\s)\s*(?:\((?P<paren>\d{1,4})\)|(?P<year>\d{1,4})" + ERA + r")\.?$")
# A year before a closing remark: "Admission Day in Hawaii, 1959 (3rd Friday)".
YEAR_BEFORE_REMARK = re.compile(r",\s*(?P<year>\d{4})(?P<rest>\s*\([^()]*\)\.?)$")
# A year that closes a remark: "The Epoch (Time 0 for UNIX systems, Midnight GMT, 1970)".
YEAR_CLOSING_REMARK = re.compile(r"\([^()]*?(?P<cut>,\s*(?P<year>\d{4}))(?P<rest>\)\.?)$")
# A line that holds nothing but a year, as a continuation line often does.
YEAR_ALONE = re.compile(r"\(?(?P<year>\d{4})\)?" + ERA + r"\.?")


def split_year(text):
    """Takes a year at the end of a text off it: (text, year or None, True for a BC year,
    which stays in the text)."""
    for pattern in (YEAR_BEFORE_REMARK, YEAR_CLOSING_REMARK):
        match = pattern.search(text)
        if match and is_year(match.group("year")):
            cut = match.start("cut") if "cut" in pattern.groupindex else match.start()
            head = text[:cut].rstrip(" ,;")
            if head:
                return head + match.group("rest"), int(match.group("year")), False
    match = TRAILING_YEAR.search(text)
    if not match:
        return text, None, False
    digits = match.group("paren") or match.group("year")
    era = (match.group("era") or "").replace(".", "").upper()
    if era in ("BC", "BCE"):
        return text, None, True
    if len(digits) < 4 and match.group("sep") != "," and not era:
        return text, None, False  # "at the age of 83", "room 101"
    if not is_year(digits):
        return text, None, False
    head = text[:match.start()].rstrip(" ,;")
    if not head:
        return text, None, False
    return head, int(digits), False


def take_year(texts):
    """The year of an entry, from the end of its first line, else of its last line, else of
    a line between; taken out of that line. Gives (texts, year or None, saw a BC year)."""
    texts = list(texts)
    bc = False
    order = [0] + list(range(len(texts) - 1, 0, -1))
    for index in order:
        alone = YEAR_ALONE.fullmatch(texts[index])
        if index > 0 and alone:
            era = (alone.group("era") or "").replace(".", "").upper()
            if era in ("BC", "BCE"):
                bc = True
                continue
            if is_year(alone.group("year")):
                texts[index] = ""
                texts[index - 1] = texts[index - 1].rstrip(" ,;")
                return texts, int(alone.group("year")), bc
            continue
        text, year, was_bc = split_year(texts[index])
        bc = bc or was_bc
        if year is not None:
            texts[index] = text
            return texts, year, bc
    return texts, None, bc


BORN = re.compile(r"(?:(?:^|\s+)(?:is|was)\s+|^|\s+)born(?![\w-])")


def split_birth(text):
    """Takes the word "born" out of a birth: (text, the year given with it, is_birth)."""
    match = BORN.search(text)
    if not match or re.match(r"\s+(?:on\s+)?this day|\s+today", text[match.end():]):
        return text, None, False  # "born this day" is a wish, not someone's birth
    head, tail = text[:match.start()], text[match.end():]
    year = None
    # "born, 1797, first ...", "born 1950 in Köln", "born in 1950"
    given = re.match(r",?\s+(?:in\s+)?(\d{3,4})(?![\w-]|\s*B\.?C)", tail)
    if given and is_year(given.group(1)):
        year = int(given.group(1))
        tail = tail[given.end():]
    if re.match(r"\s+[A-Z]", tail):
        tail = " in" + tail  # "born Shadwell Plantation" reads "in Shadwell Plantation"
    if not tail or tail[0] in ",;":
        head = head.rstrip(" ,")  # "Name, 4th Earl, born 1718" keeps no dangling comma
    return (head + tail).strip(), year, True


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
    return b"".join(line.encode("cp437") + b"\r\n" for line in lines)


def convert(sources, max_lines=DEFAULT_MAX_LINES, report=None):
    """The month lines of (name, bytes, fixed_dates_only) sources, by month 1 to 12."""
    converter = Converter(report or Report(), max_lines)
    for name, data, fixed_dates_only in sources:
        converter.read_file(name, data, fixed_dates_only)
    return converter.lines_by_month()


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Convert calendar(1)-format date files into TAVRIN day lines.",
        epilog="Exit status: 0 when everything that could be read was written; 1 when an "
               "entry was left out of a --personal conversion; 2 on a usage error or a file "
               "that cannot be read or written.")
    parser.add_argument("files", nargs="*", metavar="FILE",
                        help="calendar(1)-format files; - reads standard input")
    parser.add_argument("--fixed-dates-from", action="append", default=[], metavar="FILE",
                        help="read FILE as well, for its entries on fixed dates only: its "
                             "weekday rules are left out (may be given more than once)")
    target = parser.add_mutually_exclusive_group()
    target.add_argument("--out-dir", type=Path, default=Path("."),
                        help="where the twelve month files Jan.dat ... Dec.dat are written, "
                             "with an empty personal.dat where there is none (default: the "
                             "current directory)")
    target.add_argument("--personal", action="store_true",
                        help="write one stream of day lines to standard output instead, "
                             "to append to personal.dat")
    parser.add_argument("--version", action="version", version=f"tavrin-convert {VERSION}")
    parser.add_argument("--max-lines", type=int, default=DEFAULT_MAX_LINES, metavar="N",
                        help=f"most lines kept for one date (default {DEFAULT_MAX_LINES}; "
                             "0: no limit)")
    args = parser.parse_args(argv)
    if not args.files and not args.fixed_dates_from:
        parser.error("no calendar file given")

    sources = []
    for name, fixed_dates_only in ([(f, False) for f in args.files]
                                   + [(f, True) for f in args.fixed_dates_from]):
        try:
            if name == "-":
                sources.append(("<stdin>", sys.stdin.buffer.read(), fixed_dates_only))
            else:
                sources.append((name, Path(name).read_bytes(), fixed_dates_only))
        except OSError as error:
            print(f"{name}: {error.strerror}", file=sys.stderr)
            return 2

    if args.personal and sys.stdout is None:
        print("standard output: it is closed", file=sys.stderr)
        return 2
    report = Report()
    months = convert(sources, args.max_lines, report)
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
            # The program reads a personal file beside the month files, so an empty one makes
            # the directory one that P= can name at once; one that is there is the user's own.
            personal = args.out_dir / "personal.dat"
            if not personal.exists():
                personal.write_bytes(b"")
    except OSError as error:
        if isinstance(error, BrokenPipeError):
            # Nothing more can reach the reader; keep the interpreter's final flush quiet.
            os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        print(f"{error.filename or 'standard output'}: {error.strerror}", file=sys.stderr)
        return 2

    days = len({(m, l[3:5]) for m in months for l in months[m]})
    print(f"{written} day lines written, {days} days of the year covered", file=sys.stderr)
    for reason in sorted(report.left_out):
        print(f"{report.left_out[reason]} left out: {reason}", file=sys.stderr)
    for what in sorted(report.counts):
        print(f"{report.counts[what]} {what}", file=sys.stderr)
    if report.warnings:
        print(f"{report.warnings} warnings", file=sys.stderr)
    return 1 if args.personal and report.left_out else 0


if __name__ == "__main__":
    sys.exit(main())
