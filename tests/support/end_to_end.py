"""Helpers of the end-to-end scenarios: a private X server and its tools, the program under test in a
user session of its own, screenshots read as pixels, a private sound server with PipeWire's own
players and recorders, and the command line every scenario script shares.

A scenario script keeps a table of its scenarios (name to function) and ends in
    sys.exit(end_to_end.run(__doc__, SCENARIOS, TOOLS))
Each scenario is called as scenario(x, program=..., home=..., out=..., lock_holder=...) on an X server
of its own and an empty HOME; it fails by raising Failure (check does), and keeps its screenshots in
out."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TITLE = "TALMIR COHERA"
CONTENT_COLOUR = (0x1E, 0x1E, 0x1E)   # what the main component paints in the bands above and below the page


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(condition, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


class XServer:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["/usr/bin/Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
                                         "-nolisten", "tcp"], pass_fds=[write_end],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.tray = None

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        return e

    def run(self, *args):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=30)

    def start_tray_host(self):
        self.tray = subprocess.Popen(["/usr/bin/trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                      "--width", "64", "--heighttype", "pixel", "--height", "32"],
                                     env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(wait_for(lambda: self.tray_window() is not None, 10), "the tray host never showed its panel")

    def tray_window(self):
        # Under a window manager the panel sits inside the manager's frame.
        for line in self.run("/usr/bin/xwininfo", "-root", "-tree").stdout.splitlines():
            if '"panel": ("panel" "trayer")' in line:
                return line.split()[0]
        return None

    def tray_icons(self):
        """Geometries (x, y, w, h) of the windows docked in the tray host's panel."""
        panel = self.tray_window()
        if panel is None:
            return []
        icons = []
        for line in self.run("/usr/bin/xwininfo", "-id", panel, "-tree").stdout.splitlines():
            m = re.search(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$", line.strip())
            if m and TITLE in line:   # the icon's own window, reparented into the panel
                w, h, _, _, x, y = map(int, m.groups())
                icons.append((x, y, w, h))
        return icons

    def windows(self, name):
        out = self.run("/usr/bin/xdotool", "search", "--onlyvisible", "--name", name).stdout.split()
        return out

    def geometry(self, window):
        out = self.run("/usr/bin/xdotool", "getwindowgeometry", "--shell", window).stdout
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, x, y, button=1):
        # A press and a release far enough apart for the program to see both.
        # From a little way off, so that a window that appeared under a resting pointer sees it arrive.
        self.run("/usr/bin/xdotool", "mousemove", "--sync", str(x + 30), str(y + 30))
        time.sleep(0.1)
        self.run("/usr/bin/xdotool", "mousemove", "--sync", str(x), str(y))
        time.sleep(0.3)
        self.run("/usr/bin/xdotool", "mousedown", str(button))
        time.sleep(0.2)
        self.run("/usr/bin/xdotool", "mouseup", str(button))
        time.sleep(0.3)

    def drag(self, start, end, steps=12, button=1):
        """A press at start, a move to end in even steps and a release there, each seen by the program
        (the pointer waits for the X server after every step)."""
        self.run("/usr/bin/xdotool", "mousemove", "--sync", str(start[0] + 30), str(start[1] + 30))
        time.sleep(0.1)
        self.run("/usr/bin/xdotool", "mousemove", "--sync", str(start[0]), str(start[1]))
        time.sleep(0.3)
        self.run("/usr/bin/xdotool", "mousedown", str(button))
        time.sleep(0.2)
        for i in range(1, steps + 1):
            px = start[0] + (end[0] - start[0]) * i // steps
            py = start[1] + (end[1] - start[1]) * i // steps
            self.run("/usr/bin/xdotool", "mousemove", "--sync", str(px), str(py))
            time.sleep(0.05)
        time.sleep(0.2)
        self.run("/usr/bin/xdotool", "mouseup", str(button))
        time.sleep(0.3)

    def program_windows(self, program):
        """The program's shown windows (its own, not a window manager's frames), with their geometry."""
        found = self.run("/usr/bin/xdotool", "search", "--all", "--onlyvisible", "--pid", str(program.process.pid), "--name", "").stdout.split()
        shown = []
        for w in found:
            try:
                shown.append((w, self.geometry(w)))
            except (KeyError, ValueError):
                pass   # gone between the search and the question
        return shown

    def screenshot(self, path):
        self.run("/usr/bin/import", "-display", self.display, "-window", "root", path)
        data = subprocess.run(["/usr/bin/convert", path, "ppm:-"], capture_output=True, timeout=30).stdout
        return Picture(data)

    def start_window_manager(self):
        """openbox, as a desktop without a panel of its own runs it."""
        self.wm = subprocess.Popen(["/usr/bin/openbox", "--sm-disable"], env=self.env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run("/usr/bin/xprop", "-root").stdout, 10),
              "the window manager did not start")

    def icon_windows_shown(self):
        """Viewable windows named as the program at the tray icon's size, outside any tray: a stray
        icon window."""
        shown = []
        for line in self.run("/usr/bin/xwininfo", "-root", "-tree").stdout.splitlines():
            # The icon's window has no name of its own; its class is the program's.
            m = re.search(r"^\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s", line)
            if m and TITLE in line and int(m.group(2)) <= 32 and int(m.group(3)) <= 32:
                state = self.run("/usr/bin/xwininfo", "-id", m.group(1)).stdout
                panel = self.tray_window()
                inside = panel is not None and m.group(1) in self.run("/usr/bin/xwininfo", "-id", panel, "-tree").stdout
                if "IsViewable" in state and not inside:
                    shown.append(m.group(1))
        return shown

    def stacking(self):
        """The window manager's client windows, bottom to top, as decimal ids."""
        out = self.run("/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def stop(self):
        for p in (self.tray, getattr(self, "wm", None), self.process):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


class Picture:
    """A binary PPM."""

    def __init__(self, data):
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def bounds_of(self, colour, probe_row="middle"):
        """Bounding box (x, y, w, h) of the pixels of one colour, scanning rows and then the columns of
        one row: the middle one, or with probe_row "top" the first row of that colour."""
        rows = [y for y in range(0, self.height) if any(self.at(x, y) == colour for x in range(0, self.width, 4))]
        if not rows:
            return None
        y0, y1 = rows[0], rows[-1]
        mid = y0 if probe_row == "top" else (y0 + y1) // 2
        cols = [x for x in range(self.width) if self.at(x, mid) == colour]
        x0, x1 = cols[0], cols[-1]
        return x0, y0, x1 - x0 + 1, y1 - y0 + 1


def session_env(xserver, home):
    """The scenario's own user session: its HOME and runtime folder (settings, instance locks, the
    hand-over socket), so a program the user has open never meets the one under test."""
    env = xserver.env()
    env["HOME"] = home
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env.pop(name, None)
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


class Program:
    def __init__(self, xserver, path, home, extra_env=None):
        env = session_env(xserver, home)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        # Never the user's session bus: the tray scenarios give their own.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(home, "no-bus")
        env.update(extra_env or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen([path], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []      # (seconds since start, line)
        self.errors = []
        threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read, args=(self.process.stderr, self.errors), daemon=True).start()

    def _read(self, stream, into):
        for line in stream:
            into.append((time.monotonic() - self.started, line.rstrip("\n")))

    def saw(self, text):
        return any(line == text for _, line in self.lines)

    def when(self, text):
        for t, line in self.lines:
            if line == text:
                return t
        return None

    def wait_exit(self, timeout):
        try:
            rc = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            print("still running after %d s" % timeout)
            return None
        if rc != 0:
            time.sleep(0.2)
            print("exit code %d; standard error ends:\n%s" % (rc, "\n".join(l for _, l in self.errors[-40:])))
        return rc

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)

    def check_clean(self):
        report = "\n".join(line for _, line in self.errors)
        for marker in ("AddressSanitizer", "LeakSanitizer", "runtime error:", "JUCE Assertion failure"):
            check(marker not in report, "the program reported a problem:\n" + report[-4000:])


def settings_file(home):
    return os.path.join(home, ".config", "TALMIR", "TALMIR COHERA.settings")


def write_settings(home, values):
    os.makedirs(os.path.dirname(settings_file(home)), exist_ok=True)
    with open(settings_file(home), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n')
        for key, value in values.items():
            f.write('  <VALUE name="%s" val="%s"/>\n' % (key, value))
        f.write("</PROPERTIES>\n")


def main_window(x, program):
    # Generous: a start-up under the sanitizers on a loaded machine takes its time.
    found = wait_for(lambda: [w for w in x.windows("^%s$" % TITLE)], 60)
    check(found, "the main window never appeared")
    check(wait_for(lambda: program.saw("trace: initialise: done"), 60), "start-up never finished")
    time.sleep(0.3)
    return found[0]


def click_close_button(x, window):
    left, top, width, _ = x.geometry(window)
    x.click(left + width - 20, top + 17)


def click_until(x, point, condition, attempts=3, what="the click"):
    """Clicks at point until condition holds (within 5 s of a click). On a loaded machine the
    framework now and then drops a click while its message loop sits idle, so each scenario waits
    for the state the click leads to, not for a time, and clicks again when it never comes."""
    for attempt in range(attempts):
        x.click(*point)
        if wait_for(condition, 5):
            if attempt:
                print("%s took %d clicks" % (what, attempt + 1))
            return True
    return False


def close_until(x, window, condition, attempts=3):
    """Clicks the close button until condition holds (see click_until)."""
    left, top, width, _ = x.geometry(window)
    return click_until(x, (left + width - 20, top + 17), condition, attempts, "the close button")


def quit_by_close_button(x, program, window):
    """Close action 1: the click starts a shutdown (or the program is already gone)."""
    def shutdowns():
        return len([l for _, l in program.lines if l == "trace: shutdown: tray icon"])
    before = shutdowns()
    return close_until(x, window, lambda: shutdowns() > before or program.process.poll() is not None)


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class SoundServer:
    """A private PipeWire server (scripts/private-pipewire) in the test's home, and its tools."""

    def __init__(self, home):
        self.folder = os.path.join(home, "pipewire")
        self.script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "private-pipewire")
        result = subprocess.run([self.script, "start", self.folder], capture_output=True, text=True, timeout=60)
        check(result.returncode == 0, "the private sound server did not start: " + result.stderr)

    def env(self):
        return {"PIPEWIRE_RUNTIME_DIR": os.path.join(self.folder, "runtime")}

    def client_env(self):
        """The environment of a client of this server only."""
        env = dict(os.environ)
        for name in ("PIPEWIRE_REMOTE", "PULSE_SERVER"):
            env.pop(name, None)
        env.update(self.env())
        return env

    def tool(self, *args, timeout=30):
        return subprocess.run(list(args), env=self.client_env(), capture_output=True, text=True, timeout=timeout)

    def null_sink(self, name):
        self.tool("/usr/bin/pw-cli", "create-node", "adapter",
                  "{ factory.name=support.null-audio-sink node.name=%s media.class=Audio/Sink object.linger=true "
                  "audio.position=[ FL FR ] }" % name)
        check(wait_for(lambda: '"node.name": "%s"' % name in self.tool("/usr/bin/pw-dump").stdout, 10),
              "the null sink %s never appeared" % name)

    def configure(self, key, name):
        if name:
            self.tool("/usr/bin/pw-metadata", "-n", "default", "0", key, '{ "name": "%s" }' % name, "Spa:String:JSON")
        else:
            self.tool("/usr/bin/pw-metadata", "-n", "default", "-d", "0", key)

    def configured(self, key):
        out = self.tool("/usr/bin/pw-metadata", "-n", "default", "0", key).stdout
        m = re.search(r"key:'%s' value:'(.*?)' type" % re.escape(key), out)
        return re.search(r'"name"\s*:\s*"([^"]*)"', m.group(1)).group(1) if m else ""

    def spawn(self, *args):
        return subprocess.Popen(list(args), env=self.client_env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def node_shown(self, name):
        return '"node.name": "%s"' % name in self.tool("/usr/bin/pw-dump").stdout

    def play(self, target, path, timeout=60):
        """Plays a sound file into the node named target to its end (pw-play)."""
        result = self.tool("/usr/bin/pw-play", "--target", target, path, timeout=timeout)
        check(result.returncode == 0, "pw-play into %s failed: %s" % (target, result.stderr))

    def start_playing(self, target, path):
        """pw-play of a sound file into the node named target, in the background."""
        return self.spawn("/usr/bin/pw-play", "--target", target, path)

    def record_while(self, target, path, action):
        """Records what the node named target gives (pw-record, 48 kHz stereo 16-bit) into path while
        action runs: the recorder's node is up before action starts, and the file is closed when this
        returns."""
        name = "mixora_listener_%d" % (int(time.monotonic() * 1000) % 1000000)
        recorder = self.spawn("/usr/bin/pw-record", "--target", target, "--rate", "48000", "--channels", "2",
                              "--format", "s16", "-P", "{ node.name=%s }" % name, path)
        try:
            check(wait_for(lambda: self.node_shown(name), 10), "the recorder on %s never appeared" % target)
            action()
        finally:
            recorder.send_signal(signal.SIGINT)
            try:
                recorder.wait(10)
            except subprocess.TimeoutExpired:
                recorder.kill()
                recorder.wait(5)

    def stop(self):
        subprocess.run([self.script, "stop", self.folder], capture_output=True, timeout=60)


SINK_KEY = "default.configured.audio.sink"
SOURCE_KEY = "default.configured.audio.source"
USER_SINK = "mixora_users_sink"


def user_files(home):
    folder = os.path.join(home, "Documents", "Talmir Cohera")
    return [os.path.join(folder, "Talmir Cohera.zsn"), os.path.join(folder, "Sounds", "Talmir Cohera.pads")]


def defaults_record(home):
    return os.path.join(home, ".config", "TALMIR", "TALMIR COHERA.defaults")


def start_on_server(x, program, home, server):
    p = Program(x, program, home, server.env())
    main_window(x, p)
    check(wait_for(lambda: server.configured(SINK_KEY) == "talmir_cohera_system", 10),
          "our sink never became the default (%r)" % server.configured(SINK_KEY))
    return p



# Pictures and sounds ----------------------------------------------------------------------------------

def pixel_near(picture, point, colour, tolerance):
    """Whether the screenshot's pixel at point is within tolerance of colour in every channel."""
    return near(picture.at(*point), colour, tolerance)


def make_tone(path, seconds, frequency=1000, amplitude=0.5):
    """A stereo 48 kHz sine of the amplitude (of full scale) as a WAV file, made by sox."""
    result = subprocess.run(["/usr/bin/sox", "-n", "-r", "48000", "-c", "2", "-b", "16", path, "synth", str(seconds), "sine",
                             str(frequency), "vol", str(amplitude)], capture_output=True, text=True, timeout=30)
    check(result.returncode == 0, "sox made no tone: " + result.stderr)
    return path


def loudest_level_db(path):
    """The RMS of the recording's loudest 20 ms window in dB of full scale, as sox measures it: on a
    busy machine a block the server skipped leaves a gap that the short window steps around."""
    result = subprocess.run(["/usr/bin/sox", path, "-n", "remix", "1", "stats", "-w", "0.02"], capture_output=True,
                            text=True, timeout=30)
    m = re.search(r"^RMS Pk dB\s+(\S+)", result.stderr, re.M)
    check(m is not None, "sox measured nothing in %s: %s" % (path, result.stderr[-400:]))
    return float(m.group(1)) if m.group(1) not in ("-inf", "inf") else -1000.0


# The command line --------------------------------------------------------------------------------------

def run(doc, scenarios, tools):
    """usage: SCRIPT SCENARIO PROGRAM LOCK_HOLDER OUTPUT_DIR; exit 0 passed, 1 failed, 2 usage, 77
    skipped (a tool is missing)."""
    if len(sys.argv) != 5 or sys.argv[1] not in scenarios:
        print(doc)
        print("scenarios: " + " ".join(sorted(scenarios)))
        return 2
    scenario, program, lock_holder, out = sys.argv[1:]
    missing = [t for t in tools if not os.path.exists(t)]
    if missing:
        print("skipped: missing " + " ".join(missing))
        return 77

    os.makedirs(out, exist_ok=True)
    home = tempfile.mkdtemp(prefix="mixora-acceptance-")
    x = XServer()
    try:
        scenarios[scenario](x, program=program, home=home, out=out, lock_holder=lock_holder)
        print("passed: " + scenario)
        return 0
    except Failure as failure:
        print("FAILED: %s: %s" % (scenario, failure))
        return 1
    finally:
        x.stop()
        shutil.rmtree(home, ignore_errors=True)
