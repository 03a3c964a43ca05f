#!/usr/bin/env python3
"""Tests of the calendar(1) converter and of the month event files that ship in data/."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
SOURCE = Path(os.environ.get("TAVRIN_SOURCE_DIR", TOOLS.parent))
CONVERTER = TOOLS / "calendar_to_daylines.py"
TESTDATA = TOOLS / "testdata"
DATA = SOURCE / "data"
CALENDAR_SOURCES = Path("/usr/share/calendar")
SHIPPED_SOURCES = ["calendar.history", "calendar.birthday", "calendar.computer",
                   "calendar.music", "calendar.usholiday"]

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
MONTH_DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
# Columns left for the text after the fixed part that the daily page prints for each line.
ROOM = {"B": 68, "S": 69, "C": 67}
MAX_LINES_OF_A_DAY = 24

sys.path.insert(0, str(TOOLS))
import calendar_to_daylines  # noqa: E402


def convert(*args):
    return subprocess.run([sys.executable, str(CONVERTER), *map(str, args)],
                          capture_output=True, check=False)


def day_line_faults(line, month):
    """What is wrong with one line of a month file (bytes without its CR LF); [] when
    nothing. Written against the day-line format, independently of the converter."""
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


def file_faults(data, month):
    """Faults of a whole month file: its lines, line ends, continuations and day limits."""
    if not data:
        return []
    if not data.endswith(b"\r\n"):
        return ["does not end with CR LF"]
    faults = []
    lines = data[:-2].split(b"\r\n")
    previous = None
    every_year, by_weekday = {}, {}
    for number, line in enumerate(lines, start=1):
        if b"\n" in line or b"\r" in line:
            faults.append(f"line {number}: a bare CR or LF")
            continue
        faults += [f"line {number}: {fault}" for fault in day_line_faults(line, month)]
        if len(line) < 11:
            continue
        key, weekday = line[1:5], chr(line[9])
        if weekday == "C":
            # A continuation is selected by its date alone, so it must follow a line of the
            # same date that is shown every year.
            if previous is None or previous[1:5] != key or chr(previous[9]) not in " C":
                faults.append(f"line {number}: continuation without its line before")
        if weekday in " C":
            every_year[key] = every_year.get(key, 0) + 1
        else:
            by_weekday.setdefault(key, {}).setdefault(weekday, 0)
            by_weekday[key][weekday] += 1
        previous = line
    for key in set(every_year) | set(by_weekday):
        counted = every_year.get(key, 0) + max(by_weekday.get(key, {}).values(), default=0)
        if counted > MAX_LINES_OF_A_DAY:
            faults.append(f"{key.decode()}: {counted} lines in one year")
    return faults


class ConverterTest(unittest.TestCase):
    def test_fixture_gives_the_expected_bytes_and_warnings(self):
        result = convert("--personal", TESTDATA / "sample.calendar")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, (TESTDATA / "sample.daylines").read_bytes())
        report = result.stderr.decode()
        warned = re.findall(r"sample\.calendar:(\d+): warning: (.*)", report)
        self.assertEqual(
            [(int(line), message.split(":")[0]) for line, message in warned],
            [(41, "no date that can be read"), (42, "no date that can be read"),
             (43, "no date that can be read"), (46, "continuation line without an entry "
                                                 "before it"),
             (47, "entry without text"), (48, "a word longer than a row is cut")])
        for summary in ["4 moving dates left out", "2 repeating dates left out",
                        "1 BC dates kept without a year field", "1 duplicates left out"]:
            self.assertIn(summary, report)

    def test_output_is_well_formed_day_lines(self):
        stream = (TESTDATA / "sample.daylines").read_bytes()
        by_month = {}
        for line in stream[:-2].split(b"\r\n"):
            by_month.setdefault(int(line[1:3]), []).append(line + b"\r\n")
        for month, lines in by_month.items():
            self.assertEqual(file_faults(b"".join(lines), month), [], MONTHS[month - 1])

    def test_month_files_hold_the_stream_split_by_month(self):
        with tempfile.TemporaryDirectory() as out:
            result = convert("--out-dir", out, TESTDATA / "sample.calendar")
            self.assertEqual(result.returncode, 0, result.stderr)
            files = [Path(out) / f"{month}.dat" for month in MONTHS]
            joined = b"".join(path.read_bytes() for path in files)
            self.assertEqual(joined, (TESTDATA / "sample.daylines").read_bytes())
            self.assertEqual((Path(out) / "Oct.dat").read_bytes(), b"")  # no line, but there
            self.assertEqual(sorted(os.listdir(out)), sorted(f"{m}.dat" for m in MONTHS))

    def test_a_crowded_day_drops_its_least_valuable_entries(self):
        result = convert("--personal", "--max-lines", "4", TESTDATA / "crowded.calendar")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, (TESTDATA / "crowded.daylines").read_bytes())
        lines = result.stdout.decode("cp437").split("\r\n")
        self.assertEqual([l for l in lines if l[1:5] == "1122"], [
            "S11221901 The first event of the day",
            "S11221960 The last event of the day",
            "S1122    5Thanksgiving Day",
            "S1122    6The day after Thanksgiving",
        ])
        self.assertIn("2 entries dropped over the limit of a day", result.stderr.decode())
        unlimited = convert("--personal", "--max-lines", "0", TESTDATA / "crowded.calendar")
        self.assertEqual(len(re.findall(rb"^S1122", unlimited.stdout, re.MULTILINE)), 7)

    def test_a_missing_input_is_an_error_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as out:
            result = convert("--out-dir", out, Path(out) / "no-such-file")
            self.assertEqual(result.returncode, 1)
            self.assertIn(b"no-such-file", result.stderr)
            self.assertEqual(os.listdir(out), [])

    def test_standard_input_is_read_with_a_dash(self):
        result = subprocess.run([sys.executable, str(CONVERTER), "--personal", "-"],
                                input=b"01/09\tUncle George born, 1985\n", capture_output=True)
        self.assertEqual(result.stdout, b"B01091985 Uncle George\r\n")

    def test_date_forms(self):
        cases = [
            ("01/15", ("fixed", (1, 15))),
            ("1/5", ("fixed", (1, 5))),
            ("Jan 15", ("fixed", (1, 15))),
            ("January 15", ("fixed", (1, 15))),
            ("15 Jan", ("fixed", (1, 15))),
            ("Dec  1", ("fixed", (12, 1))),
            ("02/29", ("fixed", (2, 29))),
            ("04/31", (None, None)),
            ("Nov Thu+4", ("weekday", (11, 5, 4))),
            ("May Mon-1", ("weekday", (5, 2, -1))),
            ("11/ThuFourth", ("weekday", (11, 5, 4))),
            ("05/SatThird", ("weekday", (5, 7, 3))),
            ("Easter-2", ("moving", None)),
            ("FullMoon", ("moving", None)),
            ("03/20*", ("moving", None)),
            ("* 15", ("repeating", None)),
            ("Friday", ("repeating", None)),
            ("Someday", (None, None)),
        ]
        for when, expected in cases:
            with self.subTest(when=when):
                self.assertEqual(
                    calendar_to_daylines.parse_when(when, calendar_to_daylines.MOVING_NAMES),
                    expected)

    def test_weekday_windows(self):
        cases = [((11, 4), list(range(22, 29))), ((5, -1), list(range(25, 32))),
                 ((9, 1), list(range(1, 8))), ((2, 5), [29]), ((2, -1), list(range(22, 30))),
                 ((4, -2), list(range(17, 24)))]
        for (month, nth), days in cases:
            with self.subTest(month=month, nth=nth):
                self.assertEqual(calendar_to_daylines.weekday_days(month, nth), days)


class ShippedDataTest(unittest.TestCase):
    def test_the_file_check_finds_each_kind_of_fault(self):
        long_text = b"x" * 70
        cases = [
            (b"S01011959 Fine\r\nS0101    CFine too\r\n", []),
            (b"X01011959 Kind\r\n", ["kind"]),
            (b"S02011959 Other month\r\n", ["date key"]),
            (b"S0101 19x Year\r\n", ["year field"]),
            (b"S0101    9Weekday\r\n", ["weekday field"]),
            (b"S0101     Bare LF\n", ["does not end with CR LF"]),
            (b"S0101     Esc \x1b[2J\r\n", ["control byte"]),
            (b"S0101     " + long_text + b"\r\n", ["does not fit"]),
            (b"S0101    CAlone\r\n", ["continuation without"]),
            (b"S0101    2Head\r\nS0101    CAfter a weekday line\r\n", ["continuation without"]),
            (b"S0101     Line\r\n" * 25, ["25 lines in one year"]),
        ]
        for data, expected in cases:
            with self.subTest(data=data[:30]):
                faults = file_faults(data, 1)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, part in zip(faults, expected):
                    self.assertIn(part, fault)

    def test_every_month_file_is_well_formed(self):
        for number, month in enumerate(MONTHS, start=1):
            with self.subTest(month=month):
                data = (DATA / f"{month}.dat").read_bytes()
                self.assertEqual(file_faults(data, number), [])
                self.assertNotIn(b"\x1a", data)

    def test_the_personal_file_ships_empty_and_the_licence_ships(self):
        self.assertEqual((DATA / "personal.dat").read_bytes(), b"")
        self.assertIn("Regents of the University of California",
                      (DATA / "LICENSE.calendar").read_text())

    def test_every_day_the_sources_name_has_lines(self):
        sources = [CALENDAR_SOURCES / name for name in SHIPPED_SOURCES]
        if not all(path.exists() for path in sources):
            self.skipTest("the calendar(1) sources are not installed")
        named = set()
        for path in sources:
            named |= set(re.findall(r"^(\d\d)/(\d\d)\t", path.read_text("utf-8", "replace"),
                                    re.MULTILINE))
        shipped = set()
        for month in MONTHS:
            for line in (DATA / f"{month}.dat").read_bytes().split(b"\r\n"):
                if line[9:10] in (b" ", b"C"):
                    shipped.add((line[1:3].decode(), line[3:5].decode()))
        self.assertEqual(sorted(named - shipped), [])


if __name__ == "__main__":
    unittest.main()
