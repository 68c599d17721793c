#!/usr/bin/env python3
"""End-to-end checks of the program's views on a private X server and a private sound server.

usage: view_acceptance.py SCENARIO PROGRAM LOCK_HOLDER OUTPUT_DIR

The program is the test build (tests/app/ShellUnderTest.cpp), driven with xdotool; its sound goes
through a private PipeWire server (scripts/private-pipewire), played and recorded with PipeWire's own
tools. Screenshots for a person land in OUTPUT_DIR. Exit 77 skips (a tool is missing).

A scenario is a function of the table SCENARIOS at the end; its name is the ctest name's second
half (tests/ui/CMakeLists.txt lists them)."""

import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import end_to_end  # noqa: E402
from end_to_end import (CONTENT_COLOUR, SoundServer, check, click_until, loudest_level_db, main_window,  # noqa: E402
                        make_tone, pixel_near, quit_by_close_button, start_on_server, user_files, wait_for,
                        write_settings)

TOOLS = ["/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/convert", "/usr/bin/sox",
         "/usr/bin/pw-cli", "/usr/bin/pw-metadata", "/usr/bin/pw-dump", "/usr/bin/pw-play", "/usr/bin/pw-record"]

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


SCENARIOS = {
    "live_page_music": scenario_live_page_music,
}


if __name__ == "__main__":
    sys.exit(end_to_end.run(__doc__, SCENARIOS, TOOLS))
