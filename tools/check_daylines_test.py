#!/usr/bin/env python3
"""Tests of the data checker, and the month event files that ship in data/ checked by it."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
SOURCE = Path(os.environ.get("TAVRIN_SOURCE_DIR", TOOLS.parent))
DATA = SOURCE / "data"
CALENDAR_SOURCES = Path("/usr/share/calendar")
# What data/ is converted from: these files whole, then the fixed dates of the last one.
WHOLE_SOURCES = ["calendar.history", "calendar.birthday", "calendar.computer",
                 "calendar.music", "calendar.usholiday", "calendar.holiday"]
FIXED_DATE_SOURCES = ["calendar.christian"]
ALL_SOURCES = WHOLE_SOURCES + FIXED_DATE_SOURCES

sys.path.insert(0, str(TOOLS))
import check_daylines  # noqa: E402
from check_daylines import MONTHS, file_faults, year_faults  # noqa: E402


def sources_installed(test):
    if not all((CALENDAR_SOURCES / name).exists() for name in ALL_SOURCES):
        test.skipTest("the calendar(1) sources are not installed")
    return [CALENDAR_SOURCES / name for name in ALL_SOURCES]


class CheckerTest(unittest.TestCase):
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
                for (_, fault), part in zip(faults, expected):
                    self.assertIn(part, fault)

    def test_the_year_check_finds_a_year_left_in_the_text(self):
        cases = [
            (b"S0101     Castro expels Batista, 1959\r\n", [1]),
            (b"S0101     Titus breaches the wall, 70\r\n", [1]),
            (b"S0101     Star Trek debuts (1966)\r\n", [1]),
            (b"S0101     Coronation of a king 1509 AD\r\n", [1]),
            (b"B0101     Dad born 1950 in Koln\r\n", [1]),
            (b"S0101     The Epoch (Midnight GMT, 1970)\r\n", [1]),
            (b"S0101     Admission Day, 1959 (3rd Friday)\r\n", [1]),
            (b"S0101     A plan to preserve\r\nS0101    CNiagara Falls, 1929\r\n", [2]),
            (b"S0101    6Admission Day in\r\nS0101    6Hawaii, 1959\r\n", [2]),
            (b"S01012001 Wedding anniversary, 2001\r\n", [1]),
            (b"S01012001 Wedding anniversary\r\nS0101    CDinner, 2001\r\n", [2]),
            # Years that stay: another year than the field's, BC years, no year at all.
            (b"S01011990 Married\r\nS0101    CDivorced, 1995\r\n", []),
            (b"S0101     Rome is founded by Romulus and Remus, 753 BC\r\n", []),
            (b"S0101     Room 101\r\n", []),
            (b"S0101     Admitted as 14th US state in 1791)\r\n", []),
            (b"S0101     Act of 1791 splits Quebec\r\n", []),
            (b"S0102     One entry, 1959\r\nS0101    2Another, 1960\r\n", [1, 2]),
        ]
        for data, lines in cases:
            with self.subTest(data=data[10:40]):
                self.assertEqual([line for line, _ in year_faults(data)], lines)

    def test_a_question_mark_must_come_from_the_source(self):
        source = check_daylines.fold('A l\u00e9gende? "Dr. Livingstone, I presume?"')
        data = (b"S0101     A l\x82gende?\r\nS0101     Dr. Livingstone, I presume?\"\r\n"
                b"S0101     ???? ???\r\nS0101     Who?\r\n")
        self.assertEqual([(line, fault.split(":")[0]) for line, fault in
                          check_daylines.question_mark_faults(data, source)],
                         [(3, "'????'"), (3, "'???'"), (4, "'Who?'")])

    def test_figures_count_the_entries_each_date_shows_every_year(self):
        files = {month: b"" for month in range(1, 13)}
        files[1] = (b"S0101     One\r\nS0101    CIts continuation\r\nB01011900 Two\r\n"
                    b"S0101     Three\r\nS0102    5A weekday line only\r\n")
        files[2] = b"".join(b"S02%02d     An entry\r\n" % day for day in range(1, 30)) * 4
        found = check_daylines.figures(files)
        self.assertEqual(found, {"lines": 121, "least": 0, "median": 0, "most": 4,
                                 "below_three": 366 - 30})
        self.assertEqual(check_daylines.figures_text(dict(found, least=1, median=2.5)),
                         "The month files hold 121 day lines. The entries that a date shows "
                         "every year number at least 1, 2.5 on the median date and at most 4; "
                         "336 dates have fewer than three.")

    def test_the_command_reports_faults_and_figures_with_its_status(self):
        with tempfile.TemporaryDirectory() as out:
            for month in MONTHS:
                (Path(out) / f"{month}.dat").write_bytes(b"")
            (Path(out) / "Mar.dat").write_bytes(b"S0314     Pi day, 1988\r\n")
            run = [sys.executable, str(TOOLS / "check_daylines.py"), out]
            result = subprocess.run(run, capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn("Mar.dat:1: year 1988 left in the text", result.stdout)
            self.assertIn("The month files hold 1 day lines.", result.stdout)
            os.remove(Path(out) / "Jan.dat")
            self.assertEqual(subprocess.run(run, capture_output=True).returncode, 2)


class ShippedDataTest(unittest.TestCase):
    def test_every_month_file_passes_the_checks(self):
        faults, _ = check_daylines.check(DATA)
        self.assertEqual(faults, [])
        for month in MONTHS:
            self.assertNotIn(b"\x1a", (DATA / f"{month}.dat").read_bytes())

    def test_every_question_mark_is_in_the_sources(self):
        faults, _ = check_daylines.check(DATA, sources_installed(self))
        self.assertEqual(faults, [])

    def test_the_readme_gives_the_measured_figures(self):
        _, found = check_daylines.check(DATA)
        readme = " ".join((SOURCE / "README.md").read_text().split())
        self.assertIn(check_daylines.figures_text(found), readme)

    def test_regenerating_the_data_reproduces_it_byte_for_byte(self):
        sources = sources_installed(self)
        whole, fixed = sources[:len(WHOLE_SOURCES)], sources[len(WHOLE_SOURCES):]
        with tempfile.TemporaryDirectory() as out:
            command = [sys.executable, str(TOOLS / "calendar_to_daylines.py"), "--out-dir",
                       out, *whole] + [a for f in fixed for a in ("--fixed-dates-from", f)]
            result = subprocess.run(command, capture_output=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            for month in MONTHS:
                with self.subTest(month=month):
                    self.assertEqual((Path(out) / f"{month}.dat").read_bytes(),
                                     (DATA / f"{month}.dat").read_bytes(),
                                     "converted from other sources than Debian's calendar "
                                     "12.1.8, or the converter has changed: regenerate data/")

    def test_every_day_the_sources_name_has_lines(self):
        named = set()
        for path in sources_installed(self):
            named |= set(re.findall(r"^(\d\d)/(\d\d)\t", path.read_text("utf-8", "replace"),
                                    re.MULTILINE))
        shipped = set()
        for month in MONTHS:
            for line in (DATA / f"{month}.dat").read_bytes().split(b"\r\n"):
                if line[9:10] in (b" ", b"C"):
                    shipped.add((line[1:3].decode(), line[3:5].decode()))
        self.assertEqual(sorted(named - shipped), [])

    def test_the_personal_file_ships_empty_and_the_licence_names_every_source(self):
        self.assertEqual((DATA / "personal.dat").read_bytes(), b"")
        licence = (DATA / "LICENSE.calendar").read_text()
        self.assertIn("Regents of the University of California", licence)
        for name in ALL_SOURCES:
            self.assertIn(name, " ".join(licence.split()))


if __name__ == "__main__":
    unittest.main()
