#!/usr/bin/env python3
"""End-to-end checks of the program's views on a private X server and a private sound server.

usage: view_acceptance.py SCENARIO PROGRAM LOCK_HOLDER OUTPUT_DIR

The program is the test build (tests/app/ShellUnderTest.cpp), driven with xdotool; its sound goes
through a private PipeWire server (scripts/private-pipewire), played and recorded with PipeWire's own
tools. Screenshots for a person land in OUTPUT_DIR. Exit 77 skips (a tool is missing).

A scenario is a function of the table SCENARIOS at the end; its name is the ctest name's second
half (tests/ui/CMakeLists.txt lists them)."""

import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import end_to_end  # noqa: E402
from end_to_end import (Program, SoundServer, check, click_until, loudest_level_db,  # noqa: E402
                        main_window, make_tone, near, pixel_near, quit_by_close_button, settings_file,
                        start_on_server, user_files, wait_for, write_settings)

TOOLS = ["/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/convert", "/usr/bin/sox", "/usr/bin/xprop", "/usr/bin/openbox",
         "/usr/bin/pw-cli", "/usr/bin/pw-metadata", "/usr/bin/pw-dump", "/usr/bin/pw-play", "/usr/bin/pw-record",
         "/usr/bin/ffmpeg", "/usr/bin/ffprobe"]

WINDOW_STATE = "0 0 1200 595"      # the main component's size in every scenario
STRIP_BACKGROUND = (0x17, 0x17, 0x17)
METER_LOW = (0xBD, 0xFF, 0x00)     # the lit meter's colour at its foot
BLACK = (0, 0, 0)
WHITE = (0xFF, 0xFF, 0xFF)
FIRMWARE_FILL = (0xC4, 0xC4, 0xC4)   # the firmware window's content around its white-framed list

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
        box = picture.main_content()
        return box[:2] if box is not None else None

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
        kept under name. The points looked at lie above and below where the new-channel list opens."""
        seen = []

        def shown():
            picture = self.x.screenshot(self.path(name))
            button = self.strip(strips, (self.BUTTON_WIDTH // 2, 20))
            seen[:] = [self.strips_shown(picture), picture.at(*button), picture.at(button[0] + self.BUTTON_WIDTH, button[1])]
            return (seen[0] == strips and near(seen[1], STRIP_BACKGROUND, 3) and near(seen[2], BLACK, 3))

        if wait_for(shown, 30, step=0.3):
            return True
        print("the row showed %d strips, #%02x%02x%02x at the button's place and #%02x%02x%02x after it"
              % ((seen[0],) + tuple(seen[1]) + tuple(seen[2])))
        return False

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


def add_music_channel(x, program, window, page):
    """Adds a Music channel with the plus button of an empty row: Music can be added, the sounds
    channel is there already."""
    check(click_until(x, page.button_centre(0), lambda: popover(x, program, window), what="the plus button"), "no list of new channels")
    left, top, width, height = popover(x, program, window)
    rows, rest = divmod(height - 40, 40)   # a 20 px border round rows of 40
    check(rest == 0 and rows >= 7, "the list's box is %dx%d" % (width, height))
    music_row, sounds_row = rows - 5, rows - 1
    # The box is on screen a moment before its rows are painted.
    row_shade = lambda picture, row: picture.at(left + 20 + 40, top + 20 + 40 * row + 20)[0]  # noqa: E731
    def painted():
        shot = x.screenshot(page.path("live-page-new-channel-list.png"))
        return shot if row_shade(shot, music_row) > 0 else None

    picture = wait_for(painted, 10, step=0.3) or x.screenshot(page.path("live-page-new-channel-list.png"))
    check(row_shade(picture, music_row) >= 0x2A, "the Music row is not enabled (#%02x)" % row_shade(picture, music_row))
    check(row_shade(picture, sounds_row) <= 0x24, "the Sounds row is enabled (#%02x)" % row_shade(picture, sounds_row))
    check(click_until(x, (left + 20 + 100, top + 20 + 40 * music_row + 20), lambda: popover(x, program, window) is None,
                      what="the Music row"), "the list stayed open")
    check(page.shows(1, "live-page-music-strip.png"), "no Music strip after its row: %s" % page.path("live-page-music-strip.png"))


def firmware_window(x, program, main):
    """The firmware window (window id, (x, y, w, h)) once it is on screen: the program's window other
    than the main one about the size of its 545 x 410 content with the title bar."""
    for window, geometry in x.program_windows(program):
        if window != main and 545 <= geometry[2] <= 560 and 431 <= geometry[3] <= 450:
            return window, geometry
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

        add_music_channel(x, p, window, page)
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


class DetailsOverlay:
    """The channel-details overlay over the whole main component: black at 0xe6 over it (the bars'
    rows fall to a tenth of their grey), the 859 x 418 panel centred, its header a gradient in its top
    76 px, the page buttons 42 px square at y 17 of the panel, 62 px apart and centred."""

    DIMMED = 1.0 - 0xE6 / 255.0
    PANEL = (859, 418)
    HEADER_TOP = (0x2E, 0x2E, 0x2E)
    HEADER_BOTTOM = (0x10, 0x10, 0x10)
    HEADER_HEIGHT = 76

    @classmethod
    def dimmed(cls, colour):
        return tuple(round(c * cls.DIMMED) for c in colour)

    @classmethod
    def component(cls, picture, dimmed):
        """The main component's top left, found by its bars: dimmed or as they are."""
        if dimmed:
            box = picture.main_content(tolerance=2, top_colour=cls.dimmed(end_to_end.BAR_TOP_COLOUR),
                                       bottom_colour=cls.dimmed(end_to_end.BAR_BOTTOM_COLOUR))
        else:
            box = picture.main_content()
        return box[:2] if box is not None else None

    @classmethod
    def panel(cls, component):
        return (component[0] + (1200 - cls.PANEL[0]) // 2, component[1] + (595 - cls.PANEL[1]) // 2)


def scenario_channel_details(x, program, home, out, **_):
    """The channel details open over the whole window on the first device channel (the test build
    writes the channel as a strip's channel button does; no device is scripted yet): the backdrop dims
    the window, the panel's header shows its gradient's ends; a click on the panel keeps it, a click
    on the dimmed area closes it and the bands show again."""
    write_settings(home, {"WindowState": WINDOW_STATE, "CloseAction": 1})
    p = Program(x, program, home, {"MIXORA_TEST_DETAILS": "0"})
    window = main_window(x, p)
    check(wait_for(lambda: p.saw("details: channel 0"), 10), "the overlay was not opened")

    opened = os.path.join(out, "details-open.png")
    component = wait_for(lambda: DetailsOverlay.component(x.screenshot(opened), True), 30, step=0.3)
    check(component, "no dimmed main component on screen: %s" % opened)
    picture = x.screenshot(opened)
    left, top = DetailsOverlay.panel(component)
    check(pixel_near(picture, (left + 100, top), DetailsOverlay.HEADER_TOP, 3),
          "the header's top is %s: %s" % (picture.at(left + 100, top), opened))
    check(pixel_near(picture, (left + 100, top + DetailsOverlay.HEADER_HEIGHT - 1), DetailsOverlay.HEADER_BOTTOM, 4),
          "the header's foot is %s: %s" % (picture.at(left + 100, top + DetailsOverlay.HEADER_HEIGHT - 1), opened))
    check(pixel_near(picture, (left - 1, top + 200), BLACK, 1) and not pixel_near(picture, (left, top + 1), BLACK, 8),
          "the panel does not start at %d, %d: %s" % (left, top, opened))
    print("details open; screenshot %s" % opened)

    # A press on the panel is the panel's; one on the dimmed band closes the overlay.
    x.click(left + 100, top + 300)
    check(wait_for(lambda: p.saw("details: channel 13"), 1) is False, "a click on the panel closed the overlay")
    closed = os.path.join(out, "details-closed.png")
    check(click_until(x, (component[0] + 20, component[1] + 20), lambda: p.saw("details: channel 13"), what="the dimmed area"),
          "a click on the dimmed area did not close the overlay")
    check(wait_for(lambda: DetailsOverlay.component(x.screenshot(closed), False) == component, 10, step=0.3),
          "the bars do not show again after closing: %s" % closed)

    check(quit_by_close_button(x, p, window), "the close button started no shutdown")
    check(p.wait_exit(30) == 0, "did not quit cleanly")
    p.check_clean()


def menu_window(x, program, main, known):
    """The geometry of a window of the program's that is neither the main window nor one of known."""
    for window, geometry in x.program_windows(program):
        if window != main and window not in known:
            return geometry
    return None


def wav_files(home):
    found = []
    for folder, _, names in os.walk(os.path.join(home, "Documents")):
        found += [os.path.join(folder, n) for n in names if n.endswith(".wav")]
    return sorted(found)


def scenario_bars(x, program, home, out, **_):
    """The two bars: the master meter lights with a tone, the mix selector's menu chooses CHAT (the
    plus button goes, it is the stream mix's), the record button takes a WAV take, and the device combo
    sends the monitor mix to a sink of the sound server, which the settings keep."""
    server = SoundServer(home)
    try:
        sink, description = "mixora_desk_sink", "Desk Sink"
        server.null_sink(sink, description)
        write_settings(home, {"WindowState": WINDOW_STATE, "CloseAction": 1})
        p = start_on_server(x, program, home, server)
        window = main_window(x, p)
        page = LivePage(x, out)
        at = lambda px, py: (page.left + px, page.top + py)  # noqa: E731
        check(page.shows(0, "bars-start.png"), "the first start does not show the button alone")
        picture = x.screenshot(page.path("bars-start.png"))
        for point, colour, what in (((300, 0), (0x3E, 0x3E, 0x3E), "the top bar's first row"),
                                    ((300, 75), (0x26, 0x26, 0x26), "the top bar's last row"),
                                    ((160, 519), (0x3E, 0x3E, 0x3E), "the bottom bar's first row"),
                                    ((160, 594), (0x26, 0x26, 0x26), "the bottom bar's last row")):
            check(pixel_near(picture, at(*point), colour, 3), "%s is #%02x%02x%02x" % ((what,) + picture.at(*at(*point))))

        # The meter's band lights while a tone plays into Music (the stream mix is metered).
        add_music_channel(x, p, window, page)
        tone = make_tone(os.path.join(home, "tone.wav"), 4)
        player = server.start_playing("talmir_cohera_music", tone)
        meter = at(1200 // 2 - 143 + 4, 8 + 4)
        check(wait_for(lambda: pixel_near(x.screenshot(page.path("bars-meter.png")), meter, METER_LOW, 40), 10, step=0.3),
              "the master meter never lit: %s" % page.path("bars-meter.png"))
        player.wait(30)

        # The mix selector's menu opens on the press; its third entry is CHAT.
        known = [w for w, _ in x.program_windows(p)]
        check(click_until(x, at(600, 76 - 18), lambda: menu_window(x, p, window, known), what="the mix selector"),
              "the mix selector opened no menu")
        left, top, width, height = menu_window(x, p, window, known)
        check(height >= 5 * 32, "the menu is %dx%d" % (width, height))
        plus = page.strip(1, (page.BUTTON_WIDTH // 2, 20))
        check(pixel_near(x.screenshot(page.path("bars-mix-menu.png")), plus, STRIP_BACKGROUND, 3), "no plus button on the stream mix")
        x.click(left + width // 2, top + 2 + 2 * 32 + 16)
        check(wait_for(lambda: menu_window(x, p, window, known) is None, 10), "the menu stayed open")
        check(wait_for(lambda: not pixel_near(x.screenshot(page.path("bars-chat.png")), plus, STRIP_BACKGROUND, 3), 10, step=0.3),
              "the plus button is still there after CHAT: %s" % page.path("bars-chat.png"))

        # The record button starts a take (red) and stops it; the take's files are WAV files.
        record = at(17 + 27, 10 + 27)
        x.click(*record)
        check(wait_for(lambda: pixel_near(x.screenshot(page.path("bars-recording.png")), at(44, 20), (0xFF, 0, 0), 8), 10, step=0.3),
              "the record button never turned red: %s" % page.path("bars-recording.png"))
        time.sleep(1.0)
        x.click(*record)
        check(wait_for(lambda: pixel_near(x.screenshot(page.path("bars-stopped.png")), at(44, 20), (0x24, 0xFF, 0), 8), 10, step=0.3),
              "the record button never turned green again")
        check(wait_for(lambda: len(wav_files(home)) >= 1, 10), "the take left no WAV file")
        print("take files: %s" % ", ".join(os.path.basename(f) for f in wav_files(home)))

        # The device combo chooses the server's sink: the monitor mix then plays there.
        known = [w for w, _ in x.program_windows(p)]
        check(click_until(x, at(1200 - 211 + 98, 519 + 23 + 14), lambda: menu_window(x, p, window, known), what="the device combo"),
              "the device combo opened no list")
        left, top, width, height = menu_window(x, p, window, known)
        check(height >= 2 * 26, "the list is %dx%d" % (width, height))
        x.click(left + width // 2, top + 2 + 26 + 13)
        check(wait_for(lambda: menu_window(x, p, window, known) is None, 10), "the list stayed open")
        heard = os.path.join(home, "sink.wav")
        short = make_tone(os.path.join(home, "short-tone.wav"), 2)
        time.sleep(1.0)
        server.record_while(sink, heard, lambda: server.play("talmir_cohera_music", short))
        level = loudest_level_db(heard)
        print("the sink heard %.1f dB" % level)
        check(level > -40.0, "the tone did not reach %s (%.1f dB)" % (sink, level))

        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(30) == 0, "did not quit cleanly")
        p.check_clean()
        stored = [v.get("val") for v in ElementTree.parse(settings_file(home)).getroot().iter("VALUE") if v.get("name") == "OutputDevice"]
        check(stored == [description], "the settings keep %r as the output device" % stored)
    finally:
        server.stop()


def scenario_firmware_window(x, program, home, out, **_):
    """A device waits in its update mode when the program starts: the firmware watcher reports it and
    the firmware window opens by itself, frameless and on the task bar, with its list framed in white."""
    server = SoundServer(home)
    try:
        write_settings(home, {"WindowState": WINDOW_STATE, "CloseAction": 1})
        # The framework sets only window-manager atoms the server knows: a window manager makes them.
        x.start_window_manager()
        # Product 9 is the update mode of product 8.
        p = Program(x, program, home, dict(server.env(), MIXORA_TEST_DEVICES="9:W1:0123"))
        window = main_window(x, p)
        check(wait_for(lambda: firmware_window(x, p, window), 30, step=0.3), "the firmware window never opened")
        firmware, (left, top, width, height) = firmware_window(x, p, window)
        print("firmware window %s at %d,%d, %dx%d" % (firmware, left, top, width, height))

        # The content sits below the 21 px title bar, inside the window's thin border.
        content_left, content_top = left + (width - 545) // 2, top + height - 410 - (width - 545) // 2
        shot = os.path.join(out, "firmware-window.png")
        check(wait_for(lambda: pixel_near(x.screenshot(shot), (content_left + 10, content_top + 200), FIRMWARE_FILL, 6), 10, step=0.3),
              "no firmware window's fill at its place: %s" % shot)
        picture = x.screenshot(shot)
        check(pixel_near(picture, (content_left + 35, content_top + 200), WHITE, 6), "no white frame round the list: %s" % shot)
        check(pixel_near(picture, (content_left + 33, content_top + 200), FIRMWARE_FILL, 6), "the frame is wider than 4 px: %s" % shot)

        hints = x.run("/usr/bin/xprop", "-id", firmware, "_MOTIF_WM_HINTS", "_NET_WM_STATE").stdout
        motif = hints.split("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = ")[-1].splitlines()[0].split(",") if "_MOTIF_WM_HINTS(" in hints else []
        check(len(motif) >= 3 and int(motif[2].strip(), 16) == 0, "the window asks for decorations: %s" % hints)
        check("_NET_WM_STATE_SKIP_TASKBAR" not in hints, "the window is kept off the task bar: %s" % hints)

        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(30) == 0, "did not quit cleanly")
        p.check_clean()
    finally:
        server.stop()


class PadBank:
    """The pads panel on the live page: 347 px wide at the page's right, 9 px from its edge and 9 px
    down; its bank 151 px in and 5 px down, two columns of 94 px pads 3 px apart from 1 px down."""

    PANEL_RIGHT = 9
    PANEL_WIDTH = 347
    BANK_LEFT = 151
    BANK_TOP = 5 + 9
    PAD = 94
    PITCH = 97
    FIRST_TOP = 1

    def __init__(self, page):
        self.page = page

    def pad(self, i, point=(47, 47)):
        """A point of pad i of the bank shown (its middle by default) on screen."""
        left = self.page.left + 1200 - self.PANEL_RIGHT - self.PANEL_WIDTH + self.BANK_LEFT
        top = self.page.top + LivePage.BODY_TOP + self.BANK_TOP + self.FIRST_TOP
        return (left + self.PITCH * (i % 2) + point[0], top + self.PITCH * (i // 2) + point[1])


def rough_frequency(path):
    """The recording's dominant frequency in Hz as sox estimates it."""
    result = subprocess.run(["/usr/bin/sox", path, "-n", "remix", "1", "stat"], capture_output=True, text=True, timeout=30)
    m = re.search(r"Rough\s+frequency:\s+(\d+)", result.stderr)
    check(m is not None, "sox found no frequency in %s: %s" % (path, result.stderr[-400:]))
    return int(m.group(1))


def scenario_pad_drop_and_play(x, program, home, out, **_):
    """The user drags a 1 kHz WAV from another program (X11's drag protocol) onto pad 1, which holds a built-in sound,
    answers the Replace confirmation and presses the pad: the file is in the pad's sound folder, the
    stream carries the tone and the pad shows its pie and colour where the bank puts them."""
    source_program = os.environ.get("MIXORA_FILE_DRAG_SOURCE", "")
    check(os.path.exists(source_program), "no drag source program (MIXORA_FILE_DRAG_SOURCE=%r)" % source_program)
    server = SoundServer(home)
    source = None
    try:
        write_settings(home, {"WindowState": WINDOW_STATE, "CloseAction": 1})
        p = start_on_server(x, program, home, server)
        window = main_window(x, p)
        page = LivePage(x, out)
        bank = PadBank(page)
        sounds = os.path.join(os.path.dirname(user_files(home)[1]))
        # The first start feeds the built-in sounds; pad 1 has its own once that is done.
        check(wait_for(lambda: os.path.isdir(os.path.join(sounds, "8", "Sound")), 30, step=0.3), "the built-in sounds never landed")
        time.sleep(1.0)

        tone = make_tone(os.path.join(home, "Drop Tone.wav"), 3)
        target = bank.pad(0)
        source = subprocess.Popen([source_program, tone, str(window), str(target[0]), str(target[1])], env=x.env(),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        said, errors = source.communicate(timeout=60)
        x.screenshot(page.path("pad-drop-over.png"))
        check(said.strip() == "dropped", "the window took no drop (%r, %r)" % (said, errors[-300:]))

        def confirmation():
            for w, geometry in x.program_windows(p):
                if w != window and geometry[2] < 1200:
                    return w
            return None
        box = wait_for(confirmation, 10, step=0.3)
        check(box is not None, "no Replace confirmation after the drop: %s" % page.path("pad-drop-over.png"))
        x.screenshot(page.path("pad-drop-confirmation.png"))
        # The box's two buttons share its bottom row, Cancel on the left and Replace on the right.
        left, top, width, height = x.geometry(box)
        for _ in range(3):
            if confirmation() is None:
                break
            x.click(left + width * 68 // 100, top + height - 19)
            wait_for(lambda: confirmation() is None, 3, step=0.2)
        check(confirmation() is None, "the Replace confirmation stayed: %s" % page.path("pad-drop-confirmation.png"))
        landed = os.path.join(sounds, "1", "Sound", "Drop Tone.wav")
        check(wait_for(lambda: os.path.isfile(landed) and os.path.getsize(landed) == os.path.getsize(tone), 30, step=0.3),
              "the dropped file is not in 1/Sound (it holds %s)" % os.listdir(os.path.dirname(landed)))
        print("the dropped file landed in %s" % landed)

        # Pad 1 plays its sound once per press: the stream carries the tone, the pad its pie.
        recording = os.path.join(home, "pad.wav")
        shots = []

        def press_and_look():
            x.click(*bank.pad(0))
            x.run("/usr/bin/xdotool", "mousemove", "--sync", "5", "5")
            time.sleep(0.6)
            shots.append(x.screenshot(page.path("pad-playing.png")))
            time.sleep(1.5)
        server.record_while("talmir_cohera_stream", recording, press_and_look)
        frequency = rough_frequency(recording)
        level = loudest_level_db(recording)
        print("the stream while the pad played: %d Hz at %.1f dB; screenshot %s" % (frequency, level, page.path("pad-playing.png")))
        check(level > -40.0, "the stream is silent while the pad plays (%.1f dB)" % level)
        check(abs(frequency - 1000) <= 50, "the stream's tone is %d Hz, not 1 kHz" % frequency)

        picture = shots[0]
        pie = picture.at(*bank.pad(0, (53, 23)))
        clear = picture.at(*bank.pad(0, (47, 8)))
        icon = picture.at(*bank.pad(0, (35, 40)))
        check(pie[0] >= 0x60 and clear[0] <= 0x40, "no pie at its place (pie #%02x, above it #%02x): %s"
              % (pie[0], clear[0], page.path("pad-playing.png")))
        check(icon[0] >= 0xC0 and icon[1] <= 0x40 and icon[2] <= 0x40, "the sound icon is not in pad 1's red: %r" % (icon,))

        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(30) == 0, "did not quit cleanly")
        p.check_clean()
    finally:
        if source is not None and source.poll() is None:
            source.kill()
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
    "bars": scenario_bars,
    "channel_details": scenario_channel_details,
    "firmware_window": scenario_firmware_window,
    "live_page_music": scenario_live_page_music,
    "pad_drop_and_play": scenario_pad_drop_and_play,
    "recordings_export": scenario_recordings_export,
}


if __name__ == "__main__":
    sys.exit(end_to_end.run(__doc__, SCENARIOS, TOOLS))
