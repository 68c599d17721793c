#!/usr/bin/env python3
"""End-to-end checks of the program's views on a private X server and a private sound server.

usage: view_acceptance.py SCENARIO PROGRAM LOCK_HOLDER OUTPUT_DIR

The program is the test build (tests/app/ShellUnderTest.cpp), driven with xdotool; its sound goes
through a private PipeWire server (scripts/private-pipewire), played and recorded with PipeWire's own
tools. Screenshots for a person land in OUTPUT_DIR. Exit 77 skips (a tool is missing).

A scenario is a function of the table SCENARIOS at the end; its name is the ctest name's second
half (tests/ui/CMakeLists.txt lists them)."""

import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import end_to_end  # noqa: E402
from end_to_end import (CONTENT_COLOUR, Program, SoundServer, check, click_until, loudest_level_db,  # noqa: E402
                        main_window, make_tone, pixel_near, quit_by_close_button, start_on_server, user_files,
                        wait_for, write_settings)

TOOLS = ["/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/convert", "/usr/bin/sox",
         "/usr/bin/pw-cli", "/usr/bin/pw-metadata", "/usr/bin/pw-dump", "/usr/bin/pw-play", "/usr/bin/pw-record",
         "/usr/bin/ffmpeg"]

WINDOW_STATE = "0 0 1200 595"      # the main component's size in every scenario
STRIP_BACKGROUND = (0x17, 0x17, 0x17)
METER_LOW = (0xBD, 0xFF, 0x00)     # the lit meter's colour at its foot
BLACK = (0, 0, 0)

# The fader's law: level in dB at each fader position.
FADER_LAW = [(-60.0, 0.0), (-48.0, 0.1), (-24.0, 0.2), (-12.0, 0.3), (-6.0, 0.4), (-3.0, 0.5), (0.0, 0.6), (1.5, 0.7),
             (3.0, 0.8), (4.5, 0.9), (6.0, 1.0)]


def fader_position(level_db):
    for (l0, p0), (l1, p1) in zip(FADER_LAW, FADER_LAW[1:]):
        if l0 <= level_db <= l1:
            return p0 + (p1 - p0) * (level_db - l0) / (l1 - l0)
    return 0.0 if level_db < FADER_LAW[0][0] else 1.0


class LivePage:
    """The live page of the main window: where its strips, their parts and the new-channel button
    are on screen. The page sits 76 px below the main component's top; its strip row starts 8 px in
    and 9 px down, a strip every 156 px."""

    BODY_TOP = 76
    ROW_LEFT = 8
    ROW_TOP = 9
    STRIP_PITCH = 156
    STRIP_WIDTH = 148
    BUTTON_WIDTH = 35
    ROW_HEIGHT = 425
    # In a strip: two points of the meter's two bars near its foot, the fader's centre line and its
    # thumb's travel.
    METER_POINTS = ((57, 345), (66, 345))
    FADER_X = 85
    FADER_BOTTOM = 338     # the thumb's centre at position 0
    FADER_TRAVEL = 178     # to its centre at position 1

    def __init__(self, x, out):
        self.x = x
        self.out = out
        found = wait_for(lambda: self._content(x.screenshot(self.path("live-page-start.png"))), 30, step=0.3)
        check(found, "no main component of %s on screen" % WINDOW_STATE)
        self.left, self.top = found

    @staticmethod
    def _content(picture):
        box = picture.bounds_of(CONTENT_COLOUR, probe_row="top")
        return box[:2] if box is not None and box[2:] == (1200, 595) else None

    def path(self, name):
        return os.path.join(self.out, name)

    def strip(self, index, point=(0, 0)):
        """A point of the strip at index (its top left by default) on screen."""
        return (self.left + self.ROW_LEFT + self.STRIP_PITCH * index + point[0],
                self.top + self.BODY_TOP + self.ROW_TOP + point[1])

    def button_centre(self, strips):
        return self.strip(strips, (self.BUTTON_WIDTH // 2, self.ROW_HEIGHT // 2))

    def thumb(self, index, position):
        return self.strip(index, (self.FADER_X, round(self.FADER_BOTTOM - position * self.FADER_TRAVEL)))

    def strips_shown(self, picture):
        """How many strips the row shows: the strips' grey runs on, the button is narrower."""
        n = 0
        while pixel_near(picture, self.strip(n, (self.STRIP_WIDTH - 8, self.ROW_HEIGHT - 25)), STRIP_BACKGROUND, 3):
            n += 1
        return n

    def shows(self, strips, name):
        """Waits until the row shows that many strips and the button after them; the screenshot is
        kept under name."""
        def shown():
            picture = self.x.screenshot(self.path(name))
            button = self.strip(strips, (self.BUTTON_WIDTH // 2, 20))
            return (self.strips_shown(picture) == strips and pixel_near(picture, button, STRIP_BACKGROUND, 3)
                    and pixel_near(picture, (button[0] + self.BUTTON_WIDTH, button[1]), BLACK, 3))
        return wait_for(shown, 10, step=0.3)

    def meter_lit(self, index, name):
        picture = self.x.screenshot(self.path(name))
        return all(pixel_near(picture, self.strip(index, p), METER_LOW, 40) for p in self.METER_POINTS)

    def meter_dark(self, index, name):
        picture = self.x.screenshot(self.path(name))
        return not any(pixel_near(picture, self.strip(index, p), METER_LOW, 60) for p in self.METER_POINTS)


def popover(x, program, main):
    """The new-channel list's box (x, y, w, h), once it is on screen: the program's window other than
    the main one tall enough for the seven channels that are always listed."""
    for window, geometry in x.program_windows(program):
        if window != main and geometry[3] >= 7 * 40:
            return geometry
    return None


def session_stream_level(home, virtual_type):
    """The stream mix's level (dB) of the virtual channel of that type in the saved session file."""
    root = ElementTree.parse(user_files(home)[0]).getroot()
    for channel in root.iter("virtualDevices"):
        for entry in channel:
            uid = entry.find("uid/sessionUID/uid.commsUID")
            if uid is not None and int(uid.text) == virtual_type:
                return float(entry.find("mixes")[0].find("outputLevelDB").text)
    return None


class RecordingsPage:
    """The recordings page of the main window at WINDOW_STATE: its list on the left (rows of 77 px from
    26 px down, 9 px in), the export panel at the bottom right with its platform box and EXPORT."""

    BODY_TOP = 76
    LIST_LEFT = 9
    LIST_TOP = 26
    ROW_HEIGHT = 77
    PANEL = (348, 262)         # the export panel's top left in the page
    PLATFORM_BOX = (132, 12, 226, 20)
    EXPORT_BUTTON = (717, 128, 109, 31)
    HIGHLIGHT_TOP = (0x52, 0x52, 0x52)
    PANEL_BOTTOM = (0x26, 0x26, 0x26)
    LIST_FILL = (0x1E, 0x1E, 0x1E)

    def __init__(self, x, out):
        self.x = x
        self.out = out
        found = wait_for(lambda: LivePage._content(x.screenshot(self.path("recordings-page-start.png"))), 30, step=0.3)
        check(found, "no main component of %s on screen" % WINDOW_STATE)
        self.left, self.top = found

    def path(self, name):
        return os.path.join(self.out, name)

    def at(self, x, y):
        return (self.left + x, self.top + self.BODY_TOP + y)

    def row(self, index, point):
        return self.at(self.LIST_LEFT + point[0], self.LIST_TOP + self.ROW_HEIGHT * index + point[1])

    def in_panel(self, x, y):
        return self.at(self.PANEL[0] + x, self.PANEL[1] + y)

    def centre(self, box):
        return self.in_panel(box[0] + box[2] // 2, box[1] + box[3] // 2)


def mp3_duration(path):
    probe = subprocess.run(["/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                           capture_output=True, text=True, timeout=30)
    try:
        return float(probe.stdout.strip()) if probe.returncode == 0 else 0.0
    except ValueError:
        return 0.0


def integrated_loudness(path):
    run = subprocess.run(["/usr/bin/ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af", "ebur128", "-f", "null", "-"],
                         capture_output=True, text=True, timeout=60)
    check(run.returncode == 0, "ffmpeg could not read %s: %s" % (path, run.stderr[-400:]))
    summary = run.stderr.rsplit("Integrated loudness:", 1)[-1]
    return float(summary.split("I:", 1)[1].split()[0])


# Scenarios ------------------------------------------------------------------------------------------

def scenario_live_page_music(x, program, home, out, **_):
    """The user adds a Music channel with the plus button, hears its meter light and turns it down
    with its fader: the stream falls by the fader's step, and the session file keeps the level."""
    server = SoundServer(home)
    try:
        write_settings(home, {"WindowState": WINDOW_STATE, "CloseAction": 1})
        p = start_on_server(x, program, home, server)
        window = main_window(x, p)
        page = LivePage(x, out)

        # A first start: no channel but the sounds channel (the pads panel's), so only the button.
        check(page.shows(0, "live-page-empty.png"), "the first start does not show the button alone: %s" % page.path("live-page-empty.png"))

        # The plus button's list: Music can be added, the sounds channel is there already.
        check(click_until(x, page.button_centre(0), lambda: popover(x, p, window), what="the plus button"), "no list of new channels")
        left, top, width, height = popover(x, p, window)
        rows, rest = divmod(height - 40, 40)   # a 20 px border round rows of 40
        check(rest == 0 and rows >= 7, "the list's box is %dx%d" % (width, height))
        music_row, sounds_row = rows - 5, rows - 1
        picture = x.screenshot(page.path("live-page-new-channel-list.png"))
        row_shade = lambda row: picture.at(left + 20 + 40, top + 20 + 40 * row + 20)[0]  # noqa: E731
        check(row_shade(music_row) >= 0x2A, "the Music row is not enabled (#%02x)" % row_shade(music_row))
        check(row_shade(sounds_row) <= 0x24, "the Sounds row is enabled (#%02x)" % row_shade(sounds_row))
        check(click_until(x, (left + 20 + 100, top + 20 + 40 * music_row + 20), lambda: popover(x, p, window) is None,
                          what="the Music row"), "the list stayed open")
        check(page.shows(1, "live-page-music-strip.png"), "no Music strip after its row: %s" % page.path("live-page-music-strip.png"))
        print("Music strip added; screenshot %s" % page.path("live-page-music-strip.png"))

        # A tone played into Music lights its meter; silence empties it.
        tone = make_tone(os.path.join(home, "tone.wav"), 4)
        player = server.start_playing("talmir_cohera_music", tone)
        check(wait_for(lambda: page.meter_lit(0, "live-page-music-meter.png"), 10, step=0.3),
              "the Music meter never lit: %s" % page.path("live-page-music-meter.png"))
        check(player.wait(30) == 0, "pw-play failed: %s" % player.stderr.read())
        check(wait_for(lambda: page.meter_dark(0, "live-page-music-meter-silent.png"), 10, step=0.3),
              "the Music meter stays lit in silence")

        # The stream before and after the fader's drag to its -20 dB step.
        tone = make_tone(os.path.join(home, "short-tone.wav"), 2)

        def stream_level(name):
            path = os.path.join(home, name)
            server.record_while("talmir_cohera_stream", path, lambda: server.play("talmir_cohera_music", tone))
            return loudest_level_db(path)

        before = stream_level("before.wav")
        step = round(fader_position(-20.0), 2)
        x.drag(page.thumb(0, 0.6), page.thumb(0, step))
        check(wait_for(lambda: pixel_near(x.screenshot(page.path("live-page-music-fader.png")), page.thumb(0, step), (0xFF, 0xFF, 0xFF), 24),
                       10, step=0.3), "the fader's thumb is not at the -20 dB step: %s" % page.path("live-page-music-fader.png"))
        after = stream_level("after.wav")

        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(30) == 0, "did not quit cleanly")
        p.check_clean()
        stored = session_stream_level(home, 9)
        check(stored is not None, "no Music channel in the session file")
        print("stream %.2f dB before, %.2f dB after (a fall of %.2f dB); the session keeps %.2f dB" % (before, after, before - after, stored))
        check(abs(stored + 20.0) <= 1.0, "the session keeps %.2f dB, not the -20 dB step" % stored)
        check(abs((before - after) - (0.0 - stored)) <= 1.0,
              "the stream fell by %.2f dB, the fader by %.2f dB" % (before - after, -stored))
    finally:
        server.stop()


def scenario_recordings_export(x, program, home, out, **_):
    """The user opens the recordings page on a take made today, selects it, picks the Buzzsprout
    preset and exports it into a folder (the test build answers the folder chooser): an MP3 at the
    preset's loudness lands there."""
    server = SoundServer(home)
    try:
        write_settings(home, {"WindowState": WINDOW_STATE, "CloseAction": 1})
        take = os.path.join(home, "Documents", "Talmir Cohera", "take")
        os.makedirs(take)
        made = subprocess.run(["/usr/bin/sox", "-n", "-r", "48000", "-c", "2", "-b", "24", os.path.join(take, "StereoMix.wav"),
                               "synth", "10", "pinknoise", "vol", "0.3"], capture_output=True, text=True)
        check(made.returncode == 0, "sox failed: %s" % made.stderr)
        exports = os.path.join(home, "exports")
        os.makedirs(exports)

        p = Program(x, program, home, dict(server.env(), MIXORA_TEST_PAGE="recordings", MIXORA_TEST_CHOSEN_PATH=exports))
        window = main_window(x, p)
        page = RecordingsPage(x, out)

        # The take is the first row; a click selects it: the highlight lies behind it.
        selected = lambda: pixel_near(x.screenshot(page.path("recordings-page-selected.png")),  # noqa: E731
                                      page.row(0, (150, 1)), RecordingsPage.HIGHLIGHT_TOP, 8)
        check(click_until(x, page.row(0, (150, 40)), selected, what="the first row"),
              "the first row shows no highlight: %s" % page.path("recordings-page-selected.png"))
        picture = x.screenshot(page.path("recordings-page-selected.png"))
        check(pixel_near(picture, page.row(3, (150, 40)), RecordingsPage.LIST_FILL, 3), "the list below the row is not its grey")
        check(pixel_near(picture, page.at(345, 255), BLACK, 3), "the page between its views is not black")
        check(pixel_near(picture, page.in_panel(5, 170), RecordingsPage.PANEL_BOTTOM, 8), "the export panel's foot is not its grey")

        # The platform box's list: its sixth item is Buzzsprout (Custom, then the presets in order).
        main = window
        x.click(*page.centre(RecordingsPage.PLATFORM_BOX))
        menu = wait_for(lambda: [g for w, g in x.program_windows(p) if w != main and g[3] > 100], 10, step=0.2)
        check(menu, "the platform box opened no list")
        left, top, width, height = menu[0]
        x.screenshot(page.path("recordings-page-platforms.png"))
        x.click(left + width // 2, top + round(height * 5.5 / 8))
        check(wait_for(lambda: not [g for w, g in x.program_windows(p) if w != main and g[3] > 100], 10, step=0.2),
              "the platform list stayed open")

        x.click(*page.centre(RecordingsPage.EXPORT_BUTTON))
        check(wait_for(lambda: p.saw("chooser: Please select the directory to export to"), 10), "EXPORT asked for no folder")
        # One MP3 named after the take's shown name ("Recording <number>").
        mp3s = lambda: [os.path.join(exports, n) for n in os.listdir(exports) if n.endswith(".mp3")]  # noqa: E731
        check(wait_for(lambda: len(mp3s()) == 1 and mp3_duration(mp3s()[0]) > 9.5, 120, step=0.5),
              "no whole MP3 in the chosen folder: %s" % sorted(os.listdir(exports)))
        target = mp3s()[0]
        check(os.path.basename(target).startswith("Recording "), "the export is named %s" % os.path.basename(target))
        time.sleep(1.0)
        loudness = integrated_loudness(target)
        print("exported %s: %.2f LUFS" % (target, loudness))
        check(abs(loudness + 16.0) <= 1.0, "the export measures %.2f LUFS, not Buzzsprout's -16" % loudness)
        check(os.listdir(exports) == [os.path.basename(target)], "the chosen folder holds %s" % sorted(os.listdir(exports)))

        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(30) == 0, "did not quit cleanly")
        p.check_clean()
    finally:
        server.stop()


SCENARIOS = {
    "live_page_music": scenario_live_page_music,
    "recordings_export": scenario_recordings_export,
}


if __name__ == "__main__":
    sys.exit(end_to_end.run(__doc__, SCENARIOS, TOOLS))
