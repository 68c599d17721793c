#!/usr/bin/env python3
"""End-to-end checks of the application shell on a private X server.

usage: shell_acceptance.py SCENARIO PROGRAM LOCK_HOLDER OUTPUT_DIR

The program is the test build (tests/app/ShellUnderTest.cpp): it prints "trace: <step>" for each
start-up and shutdown step. Screenshots for a person land in OUTPUT_DIR. Exit 77 skips (a tool is
missing)."""

import hashlib
import json
import os
import re
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import end_to_end  # noqa: E402
from end_to_end import (CONTENT_COLOUR, SINK_KEY, SOURCE_KEY, TITLE, USER_SINK, Program,  # noqa: E402
                        SoundServer, check, click_close_button, close_until, defaults_record, main_window, near,
                        quit_by_close_button, session_env, settings_file, start_on_server, user_files, wait_for,
                        write_settings)

TOOLS = ["/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/trayer", "/usr/bin/import", "/usr/bin/convert",
         "/usr/bin/identify", "/usr/bin/xwininfo", "/usr/bin/dbus-daemon", "/usr/bin/openbox", "/usr/bin/xprop",
         "/usr/bin/pw-cli", "/usr/bin/pw-metadata", "/usr/bin/pw-dump"]
PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "status_notifier_peer.py")
TRAY_PICTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "pictures", "TrayIcon.png")
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
TITLE_BAR_COLOUR = (0xC7, 0x1A, 0x31) # the main window's title bar
TRAY_BLUE = (0x2F, 0x8F, 0xD8)        # the tray picture's main colour
SHUTDOWN_ORDER = ["tray icon", "main window", "engine", "tooltip window", "look-and-feel", "quit handler",
                  "settings", "translations"]
STARTUP_ORDER = ["instance lock", "siblings", "fonts", "settings", "quit handler", "localisation", "look-and-feel",
                 "manifests", "application updater", "firmware data", "supported devices", "engine", "tray icon",
                 "main window", "connections", "tooltips", "done"]
MANIFESTS = ["/talmir-devices-manifest.json", "/manifest.json", "/deckquelt-mini-manifest.json"]
PROMPT_COLOUR = (0x28, 0x28, 0x28)    # the update prompt's content
PROMPT_SIZE = (492, 169)
OUTLINE_COLOUR = (0xC4, 0xC4, 0xC4)   # the update prompt's button outlines


def quit_prompt(x, program=None):
    """The prompt's own window (a window manager's frame around it has its size too: with a program
    given, only that program's windows count)."""
    found = x.windows("^$") if program is None else x.run(
        "/usr/bin/xdotool", "search", "--all", "--onlyvisible", "--pid", str(program.process.pid), "--name", "^$").stdout.split()
    for w in found:
        if x.geometry(w)[2:] == (501, 239):
            return w
    return None


def shown_box(x, window, path):
    """Waits until the box is drawn (its area is not one colour), keeping the screenshot."""
    left, top, width, height = x.geometry(window)

    def drawn():
        picture = x.screenshot(path)
        colours = {picture.at(left + dx, top + dy) for dx in range(0, width, 7) for dy in range(0, height, 5)
                   if left + dx < picture.width and top + dy < picture.height}
        return len(colours) > 2

    check(wait_for(drawn, 10, step=0.3), "the box was never drawn")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


# Scenarios ------------------------------------------------------------------------------------------

def scenario_startup(x, program, home, out, **_):
    x.start_tray_host()
    write_settings(home, {"WindowState": "0 0 1200 595", "CloseAction": 1})
    p = Program(x, program, home)
    window = main_window(x, p)
    check(wait_for(lambda: p.saw("trace: initialise: done"), 60), "start-up never finished")

    # The window paints a moment after the start-up ends; a loaded machine takes its time. The bands
    # above and below the page keep the main component's own fill.
    def painted():
        shot = x.screenshot(os.path.join(out, "startup.png"))
        found = shot.bounds_of(CONTENT_COLOUR, probe_row="top")
        return shot if found is not None and found[2:] == (1200, 595) else None

    picture = wait_for(painted, 30, step=0.3) or x.screenshot(os.path.join(out, "startup.png"))
    content = picture.bounds_of(CONTENT_COLOUR, probe_row="top")
    check(content is not None, "no main component on screen")
    check(content[2:] == (1200, 595), "content is %dx%d, not 1200x595" % content[2:])
    # Between the bands, the live page: black where the strip row leaves its margin.
    body = picture.at(content[0] + 4, content[1] + 76 + 100)
    check(all(c <= 8 for c in body), "the page area is #%02x%02x%02x, not the live page's black" % body)
    title_colour = picture.at(content[0] + 8, content[1] - 10)
    # The window's background is transparent, so the X server holds its pixels with an alpha channel;
    # the capture of the root window without a compositor darkens them by a few steps.
    check(all(abs(a - b) <= 8 for a, b in zip(title_colour, TITLE_BAR_COLOUR)),
          "the title bar is #%02x%02x%02x, not the look-and-feel's red" % title_colour)
    print("title bar colour #%02x%02x%02x; screenshot %s" % (title_colour + (os.path.join(out, "startup.png"),)))

    check(wait_for(lambda: x.tray_icons(), 5), "the tray icon did not dock")
    check_docked_icon(x, os.path.join(out, "tray-icon.png"))

    check(quit_by_close_button(x, p, window), "close action 1 started no shutdown")   # close action 1: quit
    check(p.wait_exit(20) == 0, "close action 1 did not quit cleanly")
    p.check_clean()


def check_docked_icon(x, path):
    """The X tray shows the icon at the size it gives (trayer: its panel's height), never a sliver:
    the picture's blue spans at least 16 columns of the screenshot, which is kept at path."""
    icon = wait_for(lambda: [i for i in x.tray_icons() if i[2] >= 16 and i[2] == i[3]], 10)
    check(icon, "the docked icon is %s, not square at the tray's height and at least 16 px wide"
          % ["%dx%d" % i[2:] for i in x.tray_icons()])
    left, top, width, height = icon[0]

    def picture_columns():
        picture = x.screenshot(path)
        return [cx for cx in range(left, left + width)
                if any(all(abs(a - b) <= 12 for a, b in zip(picture.at(cx, cy), TRAY_BLUE)) for cy in range(top, top + height))]

    # The icon paints a moment after the tray's resize; a loaded machine takes its time.
    columns = wait_for(lambda: len(picture_columns()) >= 16, 10, step=0.3) and picture_columns()
    check(columns, "the tray picture covers %d columns of the icon in %s" % (len(picture_columns()), path))
    print("docked icon %dx%d, picture %d columns wide; screenshot %s" % (width, height, len(columns), path))


def scenario_sibling(x, program, home, out, lock_holder, **_):
    stop = os.path.join(home, "stop")
    holder = subprocess.Popen([lock_holder, stop, "3"], env=session_env(x, home), stdout=subprocess.PIPE, text=True)
    try:
        check(holder.stdout.readline().strip() == "held", "the sibling could not take its lock")
        p = Program(x, program, home)
        box = wait_for(lambda: x.windows("^Error$"), 20)
        check(box, "no Error box")
        check(p.saw("trace: start-up stopped: Mixora is running, please close it before running TALMIR COHERA."),
              "wrong message: %s" % p.lines)
        shown_box(x, box[0], os.path.join(out, "sibling.png"))

        time.sleep(2)
        check(p.process.poll() is None, "the program left before the box was read")

        x.run("/usr/bin/xdotool", "windowfocus", "--sync", box[0])
        x.run("/usr/bin/xdotool", "key", "Return")
        check(p.wait_exit(20) == 0, "dismissing the box did not end the program")
        check(not os.path.exists(settings_file(home)), "the settings file was created")
        check(not p.saw("trace: initialise: settings"), "start-up went past the sibling check")
        p.check_clean()
    finally:
        open(stop, "w").close()
        holder.wait(20)


def scenario_fonts(x, program, home, out, **_):
    # The framework scans only this folder: ordinary faces to draw the box with, none of the program's.
    fonts = os.path.join(home, "fonts")
    os.makedirs(fonts)
    for face in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                 "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"):
        if os.path.exists(face):
            os.symlink(face, os.path.join(fonts, os.path.basename(face)))
    p = Program(x, program, home, {"JUCE_FONT_PATH": fonts})
    box = wait_for(lambda: x.windows("^Error$"), 20)
    check(box, "no Error box")
    check(p.saw("trace: start-up stopped: Missing fonts, please reinstall TALMIR COHERA"), "wrong message: %s" % p.lines)
    shown_box(x, box[0], os.path.join(out, "missing-fonts.png"))
    time.sleep(1)
    check(p.process.poll() is None, "the program left before the box was read")
    x.run("/usr/bin/xdotool", "windowfocus", "--sync", box[0])
    x.run("/usr/bin/xdotool", "key", "Return")
    check(p.wait_exit(20) == 0, "dismissing the box did not end the program")
    check(not os.path.exists(settings_file(home)), "the settings file was opened")
    p.check_clean()


class UpdateService:
    """A plain http server on 127.0.0.1 over a folder of HOME, with its request log."""

    def __init__(self, home):
        self.root = os.path.join(home, "www")
        os.makedirs(self.root, exist_ok=True)
        self.log_path = os.path.join(home, "server.log")
        self.port = free_port()
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(["/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", str(self.port)],
                                            cwd=self.root, stdout=subprocess.DEVNULL, stderr=log)
        check(wait_for(lambda: socket.socket().connect_ex(("127.0.0.1", self.port)) == 0, 10), "no local server")

    def host(self):
        return "127.0.0.1:%d" % self.port

    def env(self):
        return {"MIXORA_TEST_UPDATE_HOST": self.host()}

    def publish(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return path

    def requests(self):
        return [m.group(1) for m in re.finditer(r'"GET (\S+) ', open(self.log_path).read())]

    def stop(self):
        self.process.terminate()
        self.process.wait(5)


def release_manifest(version, address="", digest="", platform="linux"):
    entry = {}
    if version is not None:
        entry["update-version"] = version
    if address:
        entry["download-URL"] = address
    if digest:
        entry["download-sha256"] = digest
    return json.dumps({"talmir-cohera-manifest": {platform: {"main-version": entry}}})


def update_prompt(picture):
    """The update prompt's content box (x, y, w, h) on screen, or None."""
    box = picture.bounds_of(PROMPT_COLOUR)
    return box if box is not None and box[2:] == PROMPT_SIZE else None


def shown_prompt(x, path):
    """Waits until the prompt is on screen as a child over the main window (its box, never a window
    of its own) and returns the box; the screenshot stays at path."""
    check(wait_for(lambda: update_prompt(x.screenshot(path)), 10, step=0.3), "the update prompt never appeared in %s" % path)
    return update_prompt(x.screenshot(path))


def scenario_manifests(x, program, home, out, **_):
    service = UpdateService(home)
    try:
        write_settings(home, {"CloseAction": 1, "WindowState": "0 0 1200 595"})
        p = Program(x, program, home, service.env())
        window = main_window(x, p)
        check(service.requests() == MANIFESTS, "server saw %s" % service.requests())
        check(not p.saw("trace: initialise: update notice"), "an update prompt without a release in the manifest")
        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(20) == 0, "did not quit")
        p.check_clean()

        # A newer release in the general manifest: the update prompt opens over the main window.
        service.publish(MANIFESTS[0][1:], release_manifest("1.3.48", "127.0.0.1/CoheraInstaller.deb", "ab" * 32))
        p = Program(x, program, home, service.env())
        window = main_window(x, p)
        check(p.saw("trace: initialise: update notice"), "no update prompt for a newer release")
        path = os.path.join(out, "update-prompt.png")
        box = shown_prompt(x, path)
        check(not [w for w in x.windows("^$") + x.windows("Update App Window") if x.geometry(w)[2:] in ((400, 200), PROMPT_SIZE)],
              "the update prompt is a window of its own")

        # The main component is dimmed to half its brightness around the prompt (its content is
        # 1200 x 595, the prompt's box centred in it); the points lie in the bands above and below the
        # page, which keep the component's own fill.
        content_left, content_top = box[0] - (1200 - PROMPT_SIZE[0]) // 2, box[1] - (595 - PROMPT_SIZE[1]) // 2
        picture = x.screenshot(path)
        for dx, dy in ((40, 30), (1100, 30), (600, 60), (600, 560)):
            pixel = picture.at(content_left + dx, content_top + dy)
            check(near(pixel, (0x0F, 0x0F, 0x0F), 3), "at (%d, %d) the main component is #%02x%02x%02x, not dimmed" % ((dx, dy) + pixel))
        check(near(picture.at(box[0] + 28 + 95, box[1] + 102 + 3), OUTLINE_COLOUR, 8), "no Quit & Download outline")
        print("update prompt at %s over the content at (%d, %d); screenshot %s" % (box, content_left, content_top, path))

        # Neither the prompt's close button nor Escape closes it.
        x.click(content_left + 1200 - 17, content_top + 13)
        x.run("/usr/bin/xdotool", "key", "--window", window, "Escape")
        time.sleep(1.0)
        check(update_prompt(x.screenshot(os.path.join(out, "update-prompt-after-close-and-escape.png"))),
              "the close button or Escape closed the update prompt")
        check(p.process.poll() is None, "the program ended")

        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(20) == 0, "did not quit")
        check([r for r in service.requests() if not r.endswith(".json")] == [], "a package was fetched unasked")
        p.check_clean()
    finally:
        service.stop()

    # Nobody listens: each request fails at once and the window still opens promptly.
    p = Program(x, program, home, {"MIXORA_TEST_UPDATE_HOST": "127.0.0.1:%d" % free_port()})
    window = main_window(x, p)
    fetch = p.when("trace: initialise: application updater") - p.when("trace: initialise: manifests")
    print("manifests with the server down took %.2f s; window after %.2f s" % (fetch, time.monotonic() - p.started))
    check(fetch < 3.0, "the manifest requests took %.2f s" % fetch)
    check(not p.saw("trace: initialise: update notice"), "an update prompt while offline")
    check(quit_by_close_button(x, p, window), "the close button started no shutdown")
    check(p.wait_exit(20) == 0, "did not quit")


def scenario_app_update_versions(x, program, home, out, **_):
    """The release the general manifest lists decides the prompt and whether firmware may come from
    the update service."""
    service = UpdateService(home)
    package = "127.0.0.1/CoheraInstaller.deb"
    rows = [
        ("the running release", release_manifest("1.3.47", package, "ab" * 32), False, False, "online"),
        ("the running release, manifests not checked", release_manifest("1.3.47", package, "ab" * 32), True, False, "offline"),
        ("a newer release", release_manifest("1.3.48", package, "ab" * 32), False, True, "offline"),
        ("an empty manifest", "", False, False, "offline"),
        ("an invalid manifest", "{oops", False, False, "offline"),
        ("no update-version", release_manifest(None, package, "ab" * 32), False, False, "offline"),
        ("a release of two parts", release_manifest("1.4", package, "ab" * 32), False, False, "offline"),
        ("only a Windows entry", release_manifest("1.3.48", "127.0.0.1/CoheraInstaller.msi", "", "windows"), False, False, "offline"),
    ]
    try:
        for label, manifest, dont_check, prompt, firmware in rows:
            write_settings(home, {"CloseAction": 1, "DontCheckManifest": 1 if dont_check else 0})
            service.publish(MANIFESTS[0][1:], manifest)
            p = Program(x, program, home, service.env())
            check(wait_for(lambda: p.saw("trace: initialise: done"), 30), "%s: start-up never finished" % label)
            check(wait_for(lambda: any(l.startswith("firmware data: ") for _, l in p.lines), 5), "%s: no firmware line" % label)
            check(p.saw("trace: initialise: update notice") == prompt, "%s: update prompt %s" % (label, not prompt))
            check(p.saw("firmware data: " + firmware), "%s: firmware data not %s" % (label, firmware))
            p.process.send_signal(15)
            check(p.wait_exit(30) == 0, "%s: did not quit" % label)
            p.check_clean()
            print("%s: prompt %s, firmware data %s" % (label, "yes" if prompt else "no", firmware))
        check([r for r in service.requests() if not r.endswith(".json")] == [], "a package was fetched unasked")
    finally:
        service.stop()


def scenario_app_update(x, program, home, out, **_):
    """"Quit & Download" brings the checked package to the desktop, shows its folder in the file
    manager (a stub xdg-open that records its arguments), never runs it, and quits; a refused
    package offers the update again and the program keeps running."""
    service = UpdateService(home)
    stubs = os.path.join(home, "stubs")
    os.makedirs(stubs)
    calls = os.path.join(home, "xdg-open.calls")
    with open(os.path.join(stubs, "xdg-open"), "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % calls)
    os.chmod(os.path.join(stubs, "xdg-open"), 0o755)
    ran = os.path.join(home, "package-ran")
    script = "#!/bin/sh\ntouch '%s'\n" % ran
    served = service.publish("pkg/CoheraInstaller.deb", script)
    digest = hashlib.sha256(script.encode()).hexdigest()
    check(subprocess.run(["/usr/bin/sha256sum", served], capture_output=True, text=True).stdout.split()[0] == digest,
          "sha256sum disagrees with the package's digest")
    desktop = os.path.join(home, "Desktop")
    package = os.path.join(desktop, "CoheraInstaller.deb")
    env = dict(service.env())
    env["PATH"] = stubs + ":" + os.environ.get("PATH", "/usr/bin:/bin")

    def start(manifest):
        service.publish(MANIFESTS[0][1:], manifest)
        write_settings(home, {"CloseAction": 1, "WindowState": "0 0 1200 595"})
        p = Program(x, program, home, env)
        window = main_window(x, p)
        return p, window, shown_prompt(x, os.path.join(out, "app-update-offer.png"))

    def press(box, dx, dy):
        x.click(box[0] + dx, box[1] + dy)

    quit_and_download = (28 + 95, 102 + 24)
    later = (274 + 95, 102 + 24)
    try:
        # A package that does not match its digest: the offer comes back, the program runs on.
        p, window, box = start(release_manifest("1.3.48", service.host() + "/pkg/CoheraInstaller.deb", "0" * 64))
        press(box, *quit_and_download)
        check(wait_for(lambda: "/pkg/CoheraInstaller.deb" in service.requests(), 10), "the package was never fetched")
        path = os.path.join(out, "app-update-refused.png")
        time.sleep(1.5)
        box = shown_prompt(x, path)
        picture = x.screenshot(path)
        check(near(picture.at(box[0] + 28 + 95, box[1] + 102 + 3), OUTLINE_COLOUR, 8), "the offer did not come back: %s" % path)
        check(p.process.poll() is None, "a refused package ended the program")
        check(not os.path.exists(package), "the refused package stayed on the desktop")
        check(not os.path.exists(calls), "a refused package was shown")
        press(box, *later)
        check(wait_for(lambda: update_prompt(x.screenshot(os.path.join(out, "app-update-later.png"))) is None, 10),
              "Later did not hide the prompt")
        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(20) == 0, "did not quit")
        p.check_clean()

        # The package as listed: on the desktop, shown, never run, and the program quits.
        before = len(service.requests())
        p, window, box = start(release_manifest("1.3.48", service.host() + "/pkg/CoheraInstaller.deb", digest))
        check(len([r for r in service.requests()[before:] if not r.endswith(".json")]) == 0, "the package was fetched before it was asked for")
        press(box, *quit_and_download)
        check(p.wait_exit(30) == 0, "Quit & Download did not end the program")
        p.check_clean()
        check(os.path.isfile(package), "no package on the desktop")
        with open(package) as f:
            check(f.read() == script, "the package's bytes changed")
        check(os.stat(package).st_mode & 0o111 == 0, "the package was made executable")
        check(not os.path.exists(ran), "the package was run")
        with open(calls) as f:
            shown = f.read().splitlines()
        check(shown == [desktop], "xdg-open was asked to show %s" % shown)
        check(p.saw("trace: shutdown: main window"), "the program did not shut down in order")
        print("package on the desktop with its digest; xdg-open showed %s" % shown)
    finally:
        service.stop()


def scenario_keys(x, program, home, out, **_):
    x.start_tray_host()   # another window to move the focus to
    write_settings(home, {"CloseAction": 1})
    p = Program(x, program, home, {"MIXORA_TEST_PADS": "1"})
    window = main_window(x, p)
    check(wait_for(lambda: p.saw("trace: initialise: done"), 10), "start-up never finished")
    x.run("/usr/bin/xdotool", "windowfocus", "--sync", window)
    time.sleep(0.3)

    def pads():
        return [line for _, line in p.lines if line.startswith("pad ")]

    x.run("/usr/bin/xdotool", "keydown", "ctrl+3")
    check(wait_for(lambda: pads() == ["pad 18 pressed"], 5), "Ctrl+3 in bank 2: %s" % pads())
    x.run("/usr/bin/xdotool", "keyup", "ctrl+3")
    check(wait_for(lambda: pads()[1:] == ["pad 18 released"], 5), "key-up: %s" % pads())

    x.run("/usr/bin/xdotool", "keydown", "ctrl+3")
    check(wait_for(lambda: len(pads()) == 3, 5), "second press: %s" % pads())
    x.run("/usr/bin/xdotool", "windowfocus", "--sync", x.tray_window())
    check(wait_for(lambda: pads()[3:] == ["pad 18 released"], 5), "focus loss: %s" % pads())
    x.run("/usr/bin/xdotool", "keyup", "ctrl+3")

    x.run("/usr/bin/xdotool", "windowfocus", "--sync", window)
    time.sleep(0.3)
    x.run("/usr/bin/xdotool", "keydown", "ctrl+shift+3")
    time.sleep(1.0)
    x.run("/usr/bin/xdotool", "keyup", "ctrl+shift+3")
    check(len(pads()) == 4, "Ctrl+Shift+3 pressed a pad: %s" % pads())

    check(quit_by_close_button(x, p, window), "the close button started no shutdown")
    check(p.wait_exit(20) == 0, "did not quit")
    p.check_clean()


def scenario_close_actions(x, program, home, out, **_):
    x.start_tray_host()
    write_settings(home, {"CloseAction": 0})
    p = Program(x, program, home)
    window = main_window(x, p)
    check(wait_for(lambda: x.tray_icons(), 5), "the tray icon did not dock")

    # 0: ask. Untick "ask each time", then keep running in the background.
    check(close_until(x, window, lambda: quit_prompt(x)), "close action 0 showed no quit prompt")
    prompt = quit_prompt(x)
    time.sleep(0.3)
    x.screenshot(os.path.join(out, "quit-prompt.png"))
    left, top, _, _ = x.geometry(prompt)
    x.click(left + 1 + 40, top + 27 + 166)          # the ask-each-time toggle
    x.click(left + 1 + 30 + 106, top + 27 + 91 + 21)  # run in background
    check(wait_for(lambda: p.saw("trace: hide: to the tray"), 5), "the prompt did not hide the window")
    check(wait_for(lambda: not x.windows("^%s$" % TITLE), 5), "the window is still on screen")

    # A tray click brings it back.
    icon = x.tray_icons()[0]
    x.click(icon[0] + icon[2] // 2, icon[1] + icon[3] // 2)
    check(wait_for(lambda: x.windows("^%s$" % TITLE), 5), "a tray click did not show the window")

    # 2 is now stored: the next close hides without asking.
    window = x.windows("^%s$" % TITLE)[0]
    hides = len([l for _, l in p.lines if l == "trace: hide: to the tray"])
    check(close_until(x, window, lambda: len([l for _, l in p.lines if l == "trace: hide: to the tray"]) == hides + 1),
          "close action 2 did not hide")
    check(quit_prompt(x) is None, "the prompt came back")

    # The tray menu's Quit ends the program whatever the close action.
    icon = x.tray_icons()[0]
    before = set(x.windows(""))
    x.click(icon[0] + icon[2] // 2, icon[1] + icon[3] // 2, button=3)
    check(wait_for(lambda: set(x.windows("")) - before, 5), "the tray menu did not open")
    time.sleep(0.3)
    x.run("/usr/bin/xdotool", "key", "Down", "Down", "Return")
    check(p.wait_exit(20) == 0, "the tray menu's Quit did not end the program")
    check('name="CloseAction" val="2"' in open(settings_file(home)).read(), "close action 2 was not stored")
    p.check_clean()

    # No tray host: hiding would strand the window, so it is minimised instead.
    x.tray.terminate()
    x.tray.wait(5)
    x.tray = None
    p = Program(x, program, home)
    window = main_window(x, p)
    check(close_until(x, window, lambda: p.saw("trace: hide: minimised, no tray host")), "no fallback without a tray host")
    check(x.windows("^%s$" % TITLE), "the window left the screen with no tray to bring it back")
    p.kill()


def scenario_second_launch(x, program, home, out, **_):
    x.start_tray_host()
    write_settings(home, {"CloseAction": 2})
    first = Program(x, program, home)
    window = main_window(x, first)
    check(wait_for(lambda: first.saw("trace: initialise: done"), 10), "start-up never finished")
    check(close_until(x, window, lambda: not x.windows("^%s$" % TITLE)), "the window did not hide")

    second = Program(x, program, home)
    check(second.wait_exit(20) == 0, "the second launch did not leave")
    check(not second.saw("trace: initialise: instance lock"), "the second launch started up")
    check(wait_for(lambda: x.windows("^%s$" % TITLE), 5), "the first window did not come back")
    check(first.process.poll() is None, "the first instance ended")
    first.kill()


def scenario_clean_exit(x, program, home, out, **_):
    write_settings(home, {"CloseAction": 1})
    p = Program(x, program, home)
    window = main_window(x, p)
    check(wait_for(lambda: p.saw("trace: initialise: done"), 10), "start-up never finished")
    check(quit_by_close_button(x, p, window), "the close button started no shutdown")
    check(p.wait_exit(30) == 0, "did not quit cleanly")
    time.sleep(0.2)
    p.check_clean()
    steps = [line[len("trace: initialise: "):] for _, line in p.lines if line.startswith("trace: initialise: ")]
    check(steps == STARTUP_ORDER, "start-up order %s" % steps)
    steps = [line[len("trace: shutdown: "):] for _, line in p.lines if line.startswith("trace: shutdown: ")]
    check(steps == SHUTDOWN_ORDER, "shutdown order %s" % steps)
    check('name="WindowState"' in open(settings_file(home)).read(), "the window size was not saved")


def scenario_restart(x, program, home, out, **_):
    write_settings(home, {"CloseAction": 1})
    p = Program(x, program, home, {"MIXORA_TEST_RESTART": "1"})
    check(wait_for(lambda: len([l for _, l in p.lines if l == "trace: initialise: done"]) == 2, 20),
          "no second start-up: %s" % [l for _, l in p.lines][-10:])
    steps = [l for _, l in p.lines if l.startswith("trace: ")]
    restart = steps.index("trace: restart")
    check(steps[restart + 1:restart + 1 + len(SHUTDOWN_ORDER)] == ["trace: shutdown: " + s for s in SHUTDOWN_ORDER],
          "the restart did not shut down first: %s" % steps[restart:restart + 10])
    check(steps[restart + 1 + len(SHUTDOWN_ORDER)] == "trace: initialise: instance lock", "the lock was not taken again")
    window = main_window(x, p)
    check(quit_by_close_button(x, p, window), "the close button started no shutdown")
    check(p.wait_exit(20) == 0, "did not quit after the restart")
    p.check_clean()


class SessionBus:
    """A private session bus (dbus-daemon) in the test's home, and the notification-area peer on it."""

    def __init__(self, home):
        config = os.path.join(home, "session-bus.conf")
        with open(config, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                    '<busconfig><type>session</type><listen>unix:dir=%s</listen><auth>EXTERNAL</auth>'
                    '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                    '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n' % home)
        self.daemon = subprocess.Popen(["/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                        "--print-address=1"], stdout=subprocess.PIPE, text=True)
        self.address = self.daemon.stdout.readline().strip()
        check(self.address, "the private session bus did not start")
        self.peer = None

    def start_peer(self):
        env = dict(os.environ)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.peer = subprocess.Popen(["/usr/bin/python3", "-u", PEER], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        check(self.answer(10) == "ready", "the notification-area peer did not start")

    def answer(self, timeout):
        got = []
        reader = threading.Thread(target=lambda: got.append(self.peer.stdout.readline().strip()), daemon=True)
        reader.start()
        reader.join(timeout)
        return got[0] if got else None

    def ask(self, command, timeout=10):
        self.peer.stdin.write(command + "\n")
        self.peer.stdin.flush()
        reply = self.answer(timeout)
        check(reply is not None and not reply.startswith("error"), "the peer answered %r to %r" % (reply, command))
        return reply

    def stop(self):
        for p in (self.peer, self.daemon):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


def tray_picture():
    """The built-in tray picture as an independent decoder reads it: (width, height, RGBA bytes)."""
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", TRAY_PICTURE], capture_output=True, text=True,
                          timeout=30).stdout.split()
    rgba = subprocess.run(["/usr/bin/convert", TRAY_PICTURE, "-depth", "8", "rgba:-"], capture_output=True,
                          timeout=30).stdout
    return int(size[0]), int(size[1]), rgba


def scenario_status_notifier(x, program, home, out, **_):
    bus = SessionBus(home)
    try:
        bus.start_peer()
        write_settings(home, {"CloseAction": 2})   # close keeps the program running in the tray
        p = Program(x, program, home, {"DBUS_SESSION_BUS_ADDRESS": bus.address})
        window = main_window(x, p)
        check(wait_for(lambda: bus.ask("wait", 1), 10), "the item never registered")

        # The icon: the built-in picture, pixel for pixel, as A R G B without premultiplied alpha.
        path = os.path.join(home, "icon.argb")
        width, height = map(int, bus.ask("icon " + path).split()[1:])
        want_width, want_height, rgba = tray_picture()
        check((width, height) == (want_width, want_height), "icon %dx%d, expected %dx%d" % (width, height, want_width, want_height))
        argb = open(path, "rb").read()
        check(len(argb) == width * height * 4, "icon data of %d bytes" % len(argb))
        for i in range(width * height):
            a, r, g, b = argb[4 * i:4 * i + 4]
            R, G, B, A = rgba[4 * i:4 * i + 4]
            check(a == A, "pixel %d: alpha %d, expected %d" % (i, a, A))
            # Opaque pixels exactly; translucent ones within what premultiplied storage can keep.
            tolerance = 0 if A == 255 else 255 // A + 1 if A > 0 else 255
            check(max(abs(r - R), abs(g - G), abs(b - B)) <= tolerance,
                  "pixel %d: %s, expected %s" % (i, (r, g, b), (R, G, B)))
        check(bus.ask("title") == "title " + TITLE, "the item's title")
        check(bus.ask("menu") == "menu 1=Open 2=Quit", "the item's menu")
        standard = "org.freedesktop.DBus.Properties org.freedesktop.DBus.Introspectable"
        check(bus.ask("introspect") == "interfaces %s %s | %s %s" % (ITEM_INTERFACE, standard, MENU_INTERFACE, standard),
              "the objects' introspection documents")

        # Closing hides to the tray: the item can bring the window back.
        click_close_button(x, window)
        check(wait_for(lambda: p.saw("trace: hide: to the tray"), 5), "the window was not hidden to the tray")
        check(wait_for(lambda: not x.windows("^%s$" % TITLE), 5), "the window is still on screen")
        bus.ask("activate")
        check(wait_for(lambda: x.windows("^%s$" % TITLE), 5), "Activate did not show the window")

        # The menu's Quit ends the program.
        bus.ask("click 2")
        check(p.wait_exit(20) == 0, "the menu's Quit did not end the program")
        p.check_clean()
    finally:
        bus.stop()


def scenario_quit_signals(x, program, home, out, **_):
    """A logout (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT) end the program as its Quit
    does: every shutdown step, the session and pads files written, the user's defaults back."""
    server = SoundServer(home)
    try:
        server.null_sink(USER_SINK)
        write_settings(home, {"CloseAction": 1})
        for number, name in ((15, "SIGTERM"), (1, "SIGHUP"), (2, "SIGINT")):
            server.configure(SINK_KEY, USER_SINK)
            server.configure(SOURCE_KEY, "")
            p = start_on_server(x, program, home, server)
            for path in user_files(home):
                if os.path.exists(path):
                    os.remove(path)
            p.process.send_signal(number)
            check(p.wait_exit(30) == 0, "%s did not end the program cleanly" % name)
            steps = [line[len("trace: shutdown: "):] for _, line in p.lines if line.startswith("trace: shutdown: ")]
            check(steps == SHUTDOWN_ORDER, "%s: shutdown %s" % (name, steps))
            check(p.saw("trace: quit signal %d" % number), "%s was not heard as a quit" % name)
            for path in user_files(home):
                check(os.path.exists(path), "%s: %s was not saved" % (name, path))
            check(server.configured(SINK_KEY) == USER_SINK, "%s: the default sink is %r" % (name, server.configured(SINK_KEY)))
            check(server.configured(SOURCE_KEY) == "", "%s: the default source is %r" % (name, server.configured(SOURCE_KEY)))
            check(not os.path.exists(defaults_record(home)), "%s: the defaults record is left" % name)
            p.check_clean()
            print("%s: orderly quit, defaults back" % name)
    finally:
        server.stop()


def scenario_killed_defaults(x, program, home, out, **_):
    """SIGKILL leaves our nodes as the defaults; the next start gives the user's back, and its quit
    leaves the user's choice, not nothing."""
    server = SoundServer(home)
    try:
        server.null_sink(USER_SINK)
        server.configure(SINK_KEY, USER_SINK)
        write_settings(home, {"CloseAction": 1})
        p = start_on_server(x, program, home, server)
        check(os.path.exists(defaults_record(home)), "no record of the user's defaults while ours are set")
        p.kill()
        check(server.configured(SINK_KEY) == "talmir_cohera_system", "after SIGKILL the sink is %r" % server.configured(SINK_KEY))

        p = start_on_server(x, program, home, server)
        window = main_window(x, p)
        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(30) == 0, "did not quit")
        check(server.configured(SINK_KEY) == USER_SINK, "after the next run the sink is %r" % server.configured(SINK_KEY))
        check(not os.path.exists(defaults_record(home)), "the defaults record is left")
        p.check_clean()
    finally:
        server.stop()


def scenario_tray_late(x, program, home, out, **_):
    """A tray that starts after the program gets the icon; until then no icon window is on screen."""
    write_settings(home, {"CloseAction": 1})
    p = Program(x, program, home)
    window = main_window(x, p)
    time.sleep(1.0)
    check(not x.icon_windows_shown(), "the icon window is on screen before any tray: %s" % x.icon_windows_shown())
    x.start_tray_host()
    check(wait_for(lambda: x.tray_icons(), 10), "the icon did not dock in a tray that started later")
    check_docked_icon(x, os.path.join(out, "tray-late.png"))
    check(quit_by_close_button(x, p, window), "the close button started no shutdown")
    check(p.wait_exit(20) == 0, "did not quit")
    p.check_clean()


def scenario_tray_window_manager(x, program, home, out, **_):
    """Under a window manager the icon docks in a tray started before the program and in one started
    after it, and is never a window of its own."""
    x.start_window_manager()
    write_settings(home, {"CloseAction": 1})
    for order in ("before", "after"):
        if order == "before":
            x.start_tray_host()
        p = Program(x, program, home)
        window = main_window(x, p)
        if order == "after":
            time.sleep(1.0)
            check(not x.icon_windows_shown(), "the icon window is on screen before any tray")
            x.start_tray_host()
        check(wait_for(lambda: x.tray_icons(), 10), "tray started %s the program: the icon did not dock" % order)
        check_docked_icon(x, os.path.join(out, "tray-openbox-%s.png" % order))
        check(not x.icon_windows_shown(), "the icon is also a window of its own")
        check(quit_by_close_button(x, p, window), "the close button started no shutdown")
        check(p.wait_exit(20) == 0, "did not quit")
        p.check_clean()
        x.tray.terminate()
        x.tray.wait(5)
        x.tray = None


def scenario_background_without_icon(x, program, home, out, **_):
    """A tray that holds the tray selection but docks nothing (stopped): "Run in Background" would
    leave nothing on screen, so the window is minimised; once the tray docks the icon, it hides."""
    x.start_tray_host()
    x.tray.send_signal(19)   # SIGSTOP: the selection stays owned, nothing docks
    try:
        write_settings(home, {"CloseAction": 2})
        p = Program(x, program, home)
        window = main_window(x, p)
        check(close_until(x, window, lambda: p.saw("trace: hide: minimised, no tray host")),
              "the window was hidden with no icon to bring it back")
        check(x.windows("^%s$" % TITLE), "the window left the screen with no icon on it")
    finally:
        x.tray.send_signal(18)   # SIGCONT
    check(wait_for(lambda: x.tray_icons(), 10), "the icon did not dock once the tray ran")
    window = x.windows("^%s$" % TITLE)[0]
    check(close_until(x, window, lambda: p.saw("trace: hide: to the tray")), "with the icon docked the window did not hide")
    p.kill()


def scenario_quit_prompt_stacking(x, program, home, out, **_):
    """Under a window manager the quit prompt belongs to the main window and opens above it, also after
    the window was minimised and brought back by a second launch."""
    x.start_window_manager()
    x.start_tray_host()
    write_settings(home, {"CloseAction": 0})
    p = Program(x, program, home)
    window = main_window(x, p)
    for attempt in range(3):
        x.run("/usr/bin/xdotool", "windowminimize", "--sync", window)
        second = Program(x, program, home)
        check(second.wait_exit(20) == 0, "the second launch did not leave")
        check(wait_for(lambda: x.windows("^%s$" % TITLE), 10), "the second launch did not bring the window back")
        window = x.windows("^%s$" % TITLE)[0]
        time.sleep(0.5)
        check(close_until(x, window, lambda: quit_prompt(x, p)), "round %d: no quit prompt" % attempt)
        prompt = quit_prompt(x, p)
        owner = x.run("/usr/bin/xprop", "-id", prompt, "WM_TRANSIENT_FOR").stdout
        check(re.search(r"window id # (0x[0-9a-f]+)", owner) and int(re.search(r"window id # (0x[0-9a-f]+)", owner).group(1), 16) == int(window),
              "round %d: the prompt does not belong to the main window: %r" % (attempt, owner.strip()))
        check(wait_for(lambda: int(prompt) in x.stacking() and x.stacking().index(int(prompt)) > x.stacking().index(int(window)), 5),
              "round %d: the prompt is stacked below the main window" % attempt)
        path = os.path.join(out, "quit-prompt-openbox-%d.png" % attempt)
        left, top, width, height = x.geometry(prompt)
        picture = x.screenshot(path)
        def prompt_on_top():
            picture = x.screenshot(path)
            return all(abs(a - b) <= 8 for a, b in zip(picture.at(left + width // 2, top + height - 20), (0x28, 0x28, 0x28)))
        check(wait_for(prompt_on_top, 5, step=0.3), "round %d: the prompt's pixels are not on top in %s" % (attempt, path))
        x.run("/usr/bin/xdotool", "windowactivate", "--sync", prompt)
        # The prompt's own close button; a click dropped on a loaded machine is given again (as in
        # close_until), and a close never clicks anything behind the prompt: it is gone by then.
        closed = False
        for _ in range(3):
            if quit_prompt(x, p) is None:
                closed = True
                break
            x.click(left + width - 20, top + 13)
            if wait_for(lambda: quit_prompt(x, p) is None, 5):
                closed = True
                break
        check(closed, "round %d: the prompt did not close" % attempt)
    p.kill()


SCENARIOS = {name[len("scenario_"):]: function for name, function in list(globals().items()) if name.startswith("scenario_")}


if __name__ == "__main__":
    sys.exit(end_to_end.run(__doc__, SCENARIOS, TOOLS))
