#!/usr/bin/env python3
"""Whole-process ratios of tavrin against yardsticks run beside it on the same machine.

Usage: ratios.py TAVRIN HELLO_WORLD PEAK_RSS

Prints, as ratios of medians of interleaved runs:
  - a daily run with output not a terminal against a C++ hello world, with tt.log present and
    from a fresh directory, and the system calls of each (when strace is installed);
  - the listing of month files of 1 M and 10 M lines against grep -c and cat of the same file,
    and the peak RSS at both sizes;
  - the peak RSS of three runs that must stay small and end: a month file holding one 1 GB line
    for another date, a 100 MB tt.log, and tt.log as a link to /dev/zero.
Absolute times vary from machine to machine; the ratios are what to compare.
"""

import os
import shutil
import signal
import statistics
import sys
import tempfile
import time

from syscalls import state_directory, syscall_count, user_environment

GOALS = {
    "daily": 1.3,
    "grep": 0.5,
    "cat": 3.0,
    "syscalls": 100,
    "rss_mb": 16.0,
}
TIMEOUT_S = 120


PEAK_RSS = None  # the helper that starts a command whose peak RSS is wanted


def spawn(argv, cwd, env, stdout_path=None, timeout=TIMEOUT_S, rss=False):
    """Runs one process with standard input from /dev/null; gives (seconds, peak RSS in kB or
    None, exit status, ended). The process is killed if it has not ended after `timeout`. With
    `rss`, it is started through the peak_rss helper, which measures it."""
    result = None
    if rss:
        result = tempfile.NamedTemporaryFile("r", suffix=".rss")
        argv = [PEAK_RSS, result.name] + argv
    stdin = os.open(os.devnull, os.O_RDONLY)
    out = os.open(stdout_path or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        start = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.setpgid(0, 0)
                os.chdir(cwd)
                os.dup2(stdin, 0)
                os.dup2(out, 1)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        deadline = start + timeout
        ended = True
        while True:
            waited, status = os.waitpid(pid, os.WNOHANG)
            if waited == pid:
                break
            if time.perf_counter() > deadline:
                os.killpg(pid, signal.SIGKILL)
                waited, status = os.waitpid(pid, 0)
                ended = False
                break
            time.sleep(0.0002)
        elapsed = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        peak = None
        if result is not None and ended:
            fields = result.read().split()
            peak, code = int(fields[0]), int(fields[1])
        return elapsed, peak, code, ended
    finally:
        os.close(stdin)
        os.close(out)
        if result is not None:
            result.close()


def interleaved(commands, rounds):
    """Runs each command once per round, in turn; gives each one's median time."""
    times = {name: [] for name in commands}
    for _ in range(rounds):
        for name, run in commands.items():
            times[name].append(run()[0])
    return {name: statistics.median(values) for name, values in times.items()}


def mark(value, goal, below=True):
    met = value <= goal if below else value >= goal
    return "" if met else "  (goal not met)"


def write_month_file(path, lines):
    """A month file of `lines` day lines of about 50 bytes, five of them for 5 March."""
    every = lines // 5
    with open(path, "wb") as out:
        batch = []
        for n in range(lines):
            key = b"0305" if n % every == every // 2 else b"0306"
            batch.append(b"S%s%04d Event %07d of a day in March, kept\r\n" % (key, 1000 + n % 999, n))
            if len(batch) == 100000:
                out.write(b"".join(batch))
                batch = []
        out.write(b"".join(batch))


def daily_ratios(tavrin, hello, work, env):
    present = state_directory(work)
    fresh_count = [0]

    def fresh_run():
        fresh_count[0] += 1
        directory = os.path.join(work, "fresh%d" % fresh_count[0])
        os.mkdir(directory)
        return spawn([tavrin, "D=0705"], directory, env)

    medians = interleaved({
        "hello": lambda: spawn([hello], work, env),
        "present": lambda: spawn([tavrin, "D=0705"], present, env),
        "fresh": fresh_run,
    }, rounds=200)
    print("Daily run (D=0705, output not a terminal), median of 200 interleaved runs:")
    for name, label in (("present", "tt.log present"), ("fresh", "fresh directory")):
        ratio = medians[name] / medians["hello"]
        print("  %-16s %5.2fx the C++ hello world (%.2f ms against %.2f ms), goal <= %.1fx%s"
              % (label, ratio, medians[name] * 1e3, medians["hello"] * 1e3, GOALS["daily"],
                 mark(ratio, GOALS["daily"])))
    calls_present = syscall_count([tavrin, "D=0705"], present, env)
    if calls_present is None:
        print("  system calls: strace is not installed")
        return
    fresh = os.path.join(work, "fresh-strace")
    os.mkdir(fresh)
    calls_fresh = syscall_count([tavrin, "D=0705"], fresh, env)
    calls_hello = syscall_count([hello], work, env)
    print("  system calls    %d with tt.log present, goal <= %d%s; %d from a fresh directory; "
          "%d for the hello world" % (calls_present, GOALS["syscalls"],
                                      mark(calls_present, GOALS["syscalls"]), calls_fresh,
                                      calls_hello))


def listing_ratios(tavrin, work, env):
    print("Listing a month file (D=0305, five lines of the day), median of interleaved runs:")
    peaks = {}
    for lines, rounds in ((1_000_000, 15), (10_000_000, 7)):
        data = os.path.join(work, "data%d" % lines)
        os.mkdir(data)
        month = os.path.join(data, "Mar.dat")
        write_month_file(month, lines)
        open(os.path.join(data, "personal.dat"), "wb").close()
        run_env = dict(env, TAVRIN=data + "/")
        counted = os.path.join(work, "grep-count")
        grep = shutil.which("grep")
        cat = shutil.which("cat")
        commands = {
            "tavrin": lambda: spawn([tavrin, "D=0305"], work, run_env),
            # To a file: with its output on /dev/null grep stops at the first match.
            "grep": lambda: spawn([grep, "-c", "^S0305", month], work, env, counted),
            "cat": lambda: spawn([cat, month], work, env),
        }
        interleaved(commands, rounds=1)  # into the page cache
        medians = interleaved(commands, rounds=rounds)
        peaks[lines] = spawn([tavrin, "D=0305"], work, run_env, rss=True)[1]
        with open(counted) as result:
            if result.read().strip() != "5":
                print("  grep -c did not count the five lines of the day")
        to_grep = medians["tavrin"] / medians["grep"]
        to_cat = medians["tavrin"] / medians["cat"]
        print("  %3d M lines: %.2fx grep -c (goal <= %.1fx)%s, %.2fx cat (goal <= %.0fx)%s; "
              "%.0f ms, grep -c %.0f ms, cat %.0f ms; peak RSS %.1f MB"
              % (lines // 1_000_000, to_grep, GOALS["grep"], mark(to_grep, GOALS["grep"]), to_cat,
                 GOALS["cat"], mark(to_cat, GOALS["cat"]), medians["tavrin"] * 1e3,
                 medians["grep"] * 1e3, medians["cat"] * 1e3, peaks[lines] / 1024))
        os.remove(month)
    growth = peaks[10_000_000] / peaks[1_000_000]
    print("  peak RSS at 10 M lines is %.2fx that at 1 M lines (goal 1.00x, flat)%s"
          % (growth, mark(growth, 1.05)))


def unprivileged(argv):
    """Runs as nobody when this runs as root: a replace of a link to a device must never be able
    to put a file in /dev."""
    setpriv = shutil.which("setpriv")
    if os.geteuid() != 0 or setpriv is None:
        return argv
    return [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"] + argv


def write_repeated(path, start, byte, megabytes, end):
    """A file of `start`, then `megabytes` MB of one byte, then `end`."""
    with open(path, "wb") as out:
        out.write(start)
        chunk = byte * (1 << 20)
        for _ in range(megabytes):
            out.write(chunk)
        out.write(end)


def memory_bounds(tavrin, work, env):
    print("Memory bounded by what a day selects (peak RSS, goal < %.0f MB and the run ends):"
          % GOALS["rss_mb"])
    cases = []

    long_line = os.path.join(work, "longline")
    os.mkdir(long_line)
    write_repeated(os.path.join(long_line, "Mar.dat"), b"S0306     ", b"x", 1024,
                   b"\r\nS0305     The line of the day\r\n")
    open(os.path.join(long_line, "personal.dat"), "wb").close()
    cases.append(("month file with a 1 GB line", [tavrin, "D=0305"], work,
                  dict(env, TAVRIN=long_line + "/")))

    big_state = os.path.join(work, "bigstate")
    os.mkdir(big_state)
    write_repeated(os.path.join(big_state, "tt.log"), b" 3", b"7", 100, b"")
    cases.append(("100 MB tt.log", [tavrin, "D=0705"], big_state, env))

    zero_state = os.path.join(work, "zerostate")
    os.mkdir(zero_state)
    os.chmod(zero_state, 0o777)
    os.chmod(work, 0o755)
    os.symlink("/dev/zero", os.path.join(zero_state, "tt.log"))
    cases.append(("tt.log linked to /dev/zero", unprivileged([tavrin, "D=0705"]), zero_state, env))

    for label, argv, cwd, run_env in cases:
        seconds, peak, status, ended = spawn(argv, cwd, run_env, rss=True)
        megabytes = peak / 1024 if ended else float("nan")
        verdict = "ended, status %d" % status if ended else "KILLED after %d s" % TIMEOUT_S
        print("  %-28s %5.1f MB, %s in %.2f s%s" % (label, megabytes, verdict, seconds,
                                                    mark(megabytes, GOALS["rss_mb"] - 1e-9)
                                                    if ended else "  (goal not met)"))
    os.remove(os.path.join(long_line, "Mar.dat"))


def main():
    global PEAK_RSS
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tavrin, hello, PEAK_RSS = (os.path.abspath(path) for path in sys.argv[1:])
    work = tempfile.mkdtemp(prefix="tavrin-bench-")
    try:
        # A user with no data home yet: the data comes from the installed layers.
        env = user_environment(work)
        daily_ratios(tavrin, hello, work, env)
        listing_ratios(tavrin, work, env)
        memory_bounds(tavrin, work, env)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
