#!/usr/bin/env python3
"""Tests of the calendar(1) converter: its fixtures, its reports and exit status, and any
bytes at all fed to it."""

import contextlib
import io
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import unittest
from pathlib import Path

# Hypothesis keeps a cache of its own; it goes to a directory of this run, not the source tree.
HYPOTHESIS_STORAGE = tempfile.TemporaryDirectory(prefix="tavrin-hypothesis-")
os.environ["HYPOTHESIS_STORAGE_DIRECTORY"] = HYPOTHESIS_STORAGE.name
from hypothesis import HealthCheck, given, settings, strategies as st  # noqa: E402

TOOLS = Path(__file__).resolve().parent
CONVERTER = TOOLS / "calendar_to_daylines.py"
TESTDATA = TOOLS / "testdata"
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

sys.path.insert(0, str(TOOLS))
import calendar_to_daylines  # noqa: E402
from check_daylines import file_faults  # noqa: E402


def run_converter(*args, stdin=b""):
    return subprocess.run([sys.executable, str(CONVERTER), *map(str, args)], input=stdin,
                          capture_output=True, check=False)


def convert_in_process(data):
    """The day lines (text, by month) and standard error of converting one file's bytes."""
    report = io.StringIO()
    with contextlib.redirect_stderr(report):
        months = calendar_to_daylines.convert([("mine", data, False)])
    return months, report.getvalue()


def stream_lines(data):
    """The day lines of converting one file's bytes, in the order they are written."""
    months, _ = convert_in_process(data)
    return [line for month in range(1, 13) for line in months[month]]


def left_out(report):
    """(line, reason) of each entry that a report names as left out."""
    return [(int(line), reason) for line, reason in
            re.findall(r"^[^:\n]+:(\d+): left out: ([^:\n]+)", report, re.MULTILINE)]


class ConverterTest(unittest.TestCase):
    def test_fixture_gives_the_expected_bytes_and_names_what_it_leaves_out(self):
        result = run_converter("--personal", TESTDATA / "sample.calendar")
        self.assertEqual(result.returncode, 1, result.stderr)  # it left entries out
        self.assertEqual(result.stdout, (TESTDATA / "sample.daylines").read_bytes())
        report = result.stderr.decode()
        c = calendar_to_daylines
        self.assertEqual(sorted(left_out(report)), [
            (7, c.INCLUDE), (13, c.DUPLICATE), (35, c.MOVING), (36, c.MOVING),
            (37, c.MOVING), (38, c.MOVING), (39, c.EVERY_MONTH), (40, c.EVERY_WEEK),
            (41, c.UNREADABLE), (42, c.UNREADABLE), (43, c.UNREADABLE),
            (46, c.LONE_CONTINUATION), (47, c.NO_TEXT)])
        self.assertIn("sample.calendar:36: left out: a date that moves from year to year: "
                      "Easter-2", report)
        self.assertIn("sample.calendar:48: warning: a word longer than a row is cut", report)
        for summary in [f"4 left out: {c.MOVING}", f"3 left out: {c.UNREADABLE}",
                        f"1 left out: {c.EVERY_WEEK}", "1 BC dates kept without a year field"]:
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
            result = run_converter("--out-dir", out, TESTDATA / "sample.calendar")
            self.assertEqual(result.returncode, 0, result.stderr)  # left-outs are expected
            files = [Path(out) / f"{month}.dat" for month in MONTHS]
            joined = b"".join(path.read_bytes() for path in files)
            self.assertEqual(joined, (TESTDATA / "sample.daylines").read_bytes())
            self.assertEqual((Path(out) / "Oct.dat").read_bytes(), b"")  # no line, but there
            # With an empty personal file the directory is one the program reads as it is.
            self.assertEqual((Path(out) / "personal.dat").read_bytes(), b"")
            self.assertEqual(sorted(os.listdir(out)),
                             sorted([f"{m}.dat" for m in MONTHS] + ["personal.dat"]))
            # A personal file that is there is the user's, and stays as it was.
            (Path(out) / "personal.dat").write_bytes(b"B0109     Ann\r\n")
            result = run_converter("--out-dir", out, TESTDATA / "sample.calendar")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual((Path(out) / "personal.dat").read_bytes(), b"B0109     Ann\r\n")

    def test_version_is_the_projects(self):
        project = re.search(r"project\(tavrin VERSION ([0-9.]+)",
                            (TOOLS.parent / "CMakeLists.txt").read_text()).group(1)
        result = run_converter("--version")
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (0, f"tavrin-convert {project}\n"))

    def test_a_left_out_line_is_named_for_what_keeps_it_out(self):
        c = calendar_to_daylines
        russian = "\u0420\u043e\u0436\u0434\u0435\u0441\u0442\u0432\u043e"  # Cyrillic
        cases = [
            (f"\t{russian}\n", c.NOT_CP437),  # a continuation line with no entry before it
            (f"\u044f\u043d\u0432 07\t{russian}\n", c.NOT_CP437),  # a Cyrillic month name
            ("\tA lone continuation\n", c.LONE_CONTINUATION),
            ("SunThird Jun\tFather's Day\n", c.MOVING),
            ("Jnu 21\tA misspelt month\n", c.UNREADABLE),
        ]
        for source, reason in cases:
            with self.subTest(source=source):
                _, report = convert_in_process(source.encode())
                self.assertEqual(left_out(report), [(1, reason)])

    def test_a_crowded_day_drops_its_least_valuable_entries(self):
        result = run_converter("--personal", "--max-lines", "4", TESTDATA / "crowded.calendar")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, (TESTDATA / "crowded.daylines").read_bytes())
        lines = result.stdout.decode("cp437").split("\r\n")
        self.assertEqual([l for l in lines if l[1:5] == "1122"], [
            "S11221901 The first event of the day",
            "S11221960 The last event of the day",
            "S1122    5Thanksgiving Day",
            "S1122    6The day after Thanksgiving",
        ])
        self.assertEqual(left_out(result.stderr.decode()),
                         [(2, calendar_to_daylines.OVER_LIMIT),
                          (3, calendar_to_daylines.OVER_LIMIT)])
        unlimited = run_converter("--personal", "--max-lines", "0", TESTDATA / "crowded.calendar")
        self.assertEqual(unlimited.returncode, 0)
        self.assertEqual(len(re.findall(rb"^S1122", unlimited.stdout, re.MULTILINE)), 7)

    def test_the_faults_found_in_real_runs_are_mended(self):
        cases = [
            ("a trailing year comes out although a continuation line follows",
             "21 Apr\tWedding anniversary, 2001\n\tDinner at eight\n",
             ["S04212001 Wedding anniversary", "S0421    CDinner at eight"]),
            ("born with a year in the middle",
             "08/15\tDad born 1950 in K\u00f6ln\n05/04\tMum born in 1948\n",
             ["B05041948 Mum", "B08151950 Dad in K\u00f6ln"]),
            ("a year in parentheses on a birthday",
             "03/14\tCousin Walter's birthday (1962)\n", ["B03141962 Cousin Walter"]),
            ("a year on a continuation line, alone or after the text",
             "01/28\tChallenger explodes\n\tkilling seven,\n\t1986\n"
             "01/02\tA plan to preserve\n\tNiagara Falls, 1929\n",
             ["S01021929 A plan to preserve", "S0102    CNiagara Falls",
              "S01281986 Challenger explodes", "S0128    Ckilling seven"]),
            ("a year beside a closing remark",
             "01/01\tThe Epoch (Time 0, Midnight GMT, 1970)\n"
             "01/03\tAdmission Day in Hawaii, 1959 (3rd Friday)\n",
             ["S01011970 The Epoch (Time 0, Midnight GMT)",
              "S01031959 Admission Day in Hawaii (3rd Friday)"]),
            ("a date after a leading blank starts an entry",
             "03/14\tPi day\n 03/15\tIdes of March\n\tthe soothsayer warned\n"
             "  12/25 Christmas\n Friday we meet\n",
             ["S0314     Pi day", "S0315     Ides of March", "S0315    Cthe soothsayer warned",
              "S1225     Christmas", "S1225    CFriday we meet"]),
            ("a continuation line keeps its own line",
             "11/27\tThanksgiving at Mom's\n\tbring the pie\n",
             ["S1127     Thanksgiving at Mom's", "S1127    Cbring the pie"]),
            ("close forms in code page 437, never a question mark",
             "01/02\t\u0141\u00f3d\u017a \u201efestival\u201d \u2013 \u00bd off\n"
             "01/03\tA\x1abell\x07 rings\n",
             ["S0102     L\u00f3dz \"festival\" - \u00bd off", "S0103     A bell rings"]),
        ]
        for what, source, expected in cases:
            with self.subTest(what):
                self.assertEqual(stream_lines(source.encode()), expected)

    def test_a_byte_order_mark_does_not_hide_the_first_date(self):
        self.assertEqual(stream_lines(b"\xef\xbb\xbf01/01\tNew Year\r\n"),
                         ["S0101     New Year"])

    def test_an_entry_that_would_lose_letters_is_left_out_and_named(self):
        source = "01/01\t\u041d\u043e\u0432\u044b\u0439 \u0433\u043e\u0434\n01/02\tKept\n"
        result = run_converter("--personal", "-", stdin=source.encode())
        self.assertEqual(result.stdout, b"S0102     Kept\r\n")
        self.assertEqual(left_out(result.stderr.decode()), [(1, calendar_to_daylines.NOT_CP437)])
        self.assertEqual(result.returncode, 1)

    def test_exit_status(self):
        with tempfile.TemporaryDirectory() as out:
            a_file = Path(out) / "a-file"
            a_file.write_bytes(b"")
            cases = [
                (["--personal", "-"], b"01/09\tUncle George born, 1985\n", 0),
                (["--personal", "-"], b"Easter\tEaster Sunday\n", 1),
                (["--out-dir", out, "-"], b"Easter\tEaster Sunday\n", 0),
                (["--personal", Path(out) / "no-such-file"], b"", 2),
                (["--out-dir", a_file, "-"], b"01/01\tNew Year\n", 2),
                (["--personal"], b"", 2),
                (["--no-such-option", "-"], b"", 2),
            ]
            for args, stdin, status in cases:
                with self.subTest(args=args[:1], stdin=stdin):
                    result = run_converter(*args, stdin=stdin)
                    self.assertEqual(result.returncode, status, result.stderr)
                    self.assertNotIn(b"Traceback", result.stderr)

    def test_a_standard_output_that_cannot_take_the_lines_is_an_error(self):
        read_end, write_end = os.pipe()
        os.close(read_end)  # nobody will read: the write fails with EPIPE
        outputs = [("closed", {"preexec_fn": lambda: os.close(1)}),
                   ("a pipe without a reader", {"stdout": write_end})]
        try:
            for what, how in outputs:
                with self.subTest(what):
                    result = subprocess.run(
                        [sys.executable, str(CONVERTER), "--personal", "-"],
                        input=b"01/01\tNew Year\n", stderr=subprocess.PIPE, **how)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertIn(b"standard output", result.stderr)
                    self.assertNotIn(b"Traceback", result.stderr)
        finally:
            os.close(write_end)

    def test_a_missing_input_writes_nothing(self):
        with tempfile.TemporaryDirectory() as out:
            result = run_converter("--out-dir", out, TESTDATA / "sample.calendar",
                                   Path(out) / "no-such-file")
            self.assertIn(b"no-such-file", result.stderr)
            self.assertEqual(os.listdir(out), [])

    def test_weekday_rules_are_left_out_of_a_file_read_for_its_fixed_dates(self):
        with tempfile.TemporaryDirectory() as out:
            feasts = Path(out) / "feasts"
            feasts.write_bytes(b"12/06\tSt. Nicholas' Day\n11/SunLast\tA Sunday\n")
            result = run_converter("--personal", "--fixed-dates-from", feasts, "-",
                                   stdin=b"11/ThuFourth\tThanksgiving\n")
            lines = result.stdout.decode().split("\r\n")
            self.assertIn("S1206     St. Nicholas' Day", lines)
            self.assertIn("S1122    5Thanksgiving", lines)
            self.assertFalse(any("A Sunday" in line for line in lines))
            self.assertEqual(left_out(result.stderr.decode()),
                             [(2, calendar_to_daylines.WEEKDAY_RULE)])

    def test_code_page_437_close_forms(self):
        cases = [("\u00e9", b"\x82", []), ("e\u0301", b"\x82", []), ("\u0141", b"L", []),
                 ("\u0151", b"o", []), ("\u00df", b"\xe1", []), ("\u0153", b"oe", []),
                 ("\u20ac", b"EUR", []), ("soft\u00adhyphen", b"softhyphen", []),
                 ("\u0416", b"", ["\u0416"]), ("\U0001f600", b"", ["\U0001f600"])]
        for text, encoded, lost in cases:
            with self.subTest(text=text):
                self.assertEqual(calendar_to_daylines.to_cp437(text), (encoded, lost))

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
            ("12/25*", ("moving", None)),
            ("* 15", ("every month", None)),
            ("*/15", ("every month", None)),
            ("Fri", ("every week", None)),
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


# Pieces of calendar(1) lines, so that generated input reaches past the date reading.
DATES = ["01/15", "1/5", "Jan 15", "15 Jan", "02/29", "Nov Thu+4", "05/MonLast", "Easter-2",
         "*/15", "Fri", "12/25*", "13/45", "#include <x>", "LANG=ru_RU.KOI8-R", "/*", "*/", ""]
LINE = st.tuples(st.sampled_from(["", " ", "\t", "  "]), st.sampled_from(DATES),
                 st.sampled_from(["\t", " ", "\t\t", ""]), st.text(max_size=90))
CALENDAR_TEXT = st.lists(LINE, max_size=12).map(
    lambda lines: "\n".join("".join(parts) for parts in lines))
BOUNDED = settings(max_examples=300, deadline=None, derandomize=True, database=None,
                   suppress_health_check=[HealthCheck.too_slow])


class AnyInputTest(unittest.TestCase):
    def assert_day_lines(self, months):
        for month in range(1, 13):
            data = calendar_to_daylines.encode_lines(months[month])
            self.assertEqual(file_faults(data, month), [], data)

    @BOUNDED
    @given(st.binary(max_size=400))
    def test_any_bytes_give_only_day_lines(self, data):
        months, _ = convert_in_process(data)
        self.assert_day_lines(months)

    @BOUNDED
    @given(CALENDAR_TEXT, st.sampled_from(["utf-8", "latin-1", "utf-16"]))
    def test_any_calendar_text_gives_day_lines_and_no_question_mark_of_its_own(self, text,
                                                                                encoding):
        months, _ = convert_in_process(text.encode(encoding, errors="replace"))
        self.assert_day_lines(months)
        if encoding == "utf-8" and not any("?" in unicodedata.normalize("NFKD", c)
                                           for c in text):
            self.assertFalse(any("?" in line for m in months.values() for line in m))


if __name__ == "__main__":
    unittest.main()
