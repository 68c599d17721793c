#!/usr/bin/python3
"""The running program's share of one core with nothing playing and no device: the test build of
the program (mixora_shell_under_test, best from a Release build) on a private X server and a private
PipeWire server (the eight endpoints up), first with its window shown, then hidden to the tray.

usage: idle_share.py PROGRAM [SECONDS]
prints "shown: X % of one core" and "hidden: Y % of one core" (CPU time of every thread of the
process over SECONDS, 30 by default, after a settling time)."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import end_to_end as sa  # noqa: E402


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line, 12 and 13 after the name
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def share(pid, seconds):
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    program = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 30.0
    home = tempfile.mkdtemp(prefix="mixora-idle-")
    x = sa.XServer()
    server = None
    p = None
    try:
        x.start_tray_host()
        server = sa.SoundServer(home)
        sa.write_settings(home, {"CloseAction": 2})
        p = sa.start_on_server(x, program, home, server)
        window = sa.main_window(x, p)
        sa.check(sa.wait_for(lambda: x.tray_icons(), 10), "the tray icon did not dock")
        time.sleep(5)
        print("shown: %.2f %% of one core" % share(p.process.pid, seconds))
        sa.check(sa.close_until(x, window, lambda: p.saw("trace: hide: to the tray")), "the window did not hide")
        time.sleep(5)
        print("hidden: %.2f %% of one core" % share(p.process.pid, seconds))
        return 0
    except sa.Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        if p is not None:
            p.kill()
        if server is not None:
            server.stop()
        x.stop()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
