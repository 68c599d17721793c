#!/usr/bin/env python3
"""Installs the build into a DESTDIR and checks what lands there, packages it with CPack and checks the
package, and starts the installed program on a private X server.

usage: check_install.py BUILD_DIR WORK_DIR

Exit 77 skips (a tool is missing)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from end_to_end import TITLE, Failure, XServer, check, session_env, wait_for  # noqa: E402

TOOLS = ["/usr/bin/desktop-file-validate", "/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps", "/usr/bin/fc-scan",
         "/usr/bin/identify", "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/cpack"]
PROGRAM = "usr/bin/talmir-cohera"
DESKTOP = "usr/share/applications/talmir-cohera.desktop"
RULE = "usr/lib/udev/rules.d/70-mixora-hidraw.rules"
FONTS = "usr/share/fonts/talmir"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
# What the start-up check asks for, as fontconfig reads the installed files.
FONT_FAMILIES = {"TALMIR Noto Sans Hindi R", "TALMIR Noto Sans Hindi B", "TALMIR Noto Sans CJK SC R",
                 "TALMIR Noto Sans CJK SC B"}


def run(*args, timeout=600, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=timeout, **kwargs)


def cache_value(build, name):
    for line in open(os.path.join(build, "CMakeCache.txt")):
        if line.startswith(name + ":"):
            return line.split("=", 1)[1].strip()
    return ""


def check_tree(build, root):
    program = os.path.join(root, PROGRAM)
    check(os.access(program, os.X_OK), "no program at " + PROGRAM)

    desktop = os.path.join(root, DESKTOP)
    result = run("/usr/bin/desktop-file-validate", desktop)
    check(result.returncode == 0 and not result.stdout.strip(), "desktop-file-validate: " + result.stdout + result.stderr)
    entry = dict(line.split("=", 1) for line in open(desktop).read().splitlines() if "=" in line)
    check(entry.get("Exec") == "talmir-cohera", "Exec=%s" % entry.get("Exec"))
    check(entry.get("Name") == TITLE, "Name=%s" % entry.get("Name"))
    check(entry.get("Categories") == "AudioVideo;Audio;Mixer;", "Categories=%s" % entry.get("Categories"))
    check(entry.get("Icon") == "talmir-cohera", "Icon=%s" % entry.get("Icon"))

    for size in ICON_SIZES:
        icon = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/talmir-cohera.png" % (size, size))
        check(os.path.exists(icon), "no %dx%d icon" % (size, size))
        measured = run("/usr/bin/identify", "-format", "%w %h %m", icon).stdout.split()
        check(measured == [str(size), str(size), "PNG"], "the %dx%d icon is %s" % (size, size, measured))

    rule = os.path.join(root, RULE)
    check(os.path.exists(rule), "no udev rule at " + RULE)
    lines = [l for l in open(rule).read().splitlines() if l and not l.startswith("#")]
    vendors = [cache_value(build, "MIXORA_MAKER_VENDOR_ID"), cache_value(build, "MIXORA_SECOND_VENDOR_ID")]
    expected = ['SUBSYSTEM=="hidraw", ATTRS{idVendor}=="%04x", TAG+="uaccess"' % int(v, 16) for v in vendors if int(v, 16)]
    check(lines == expected, "the rule's lines are %s, not %s" % (lines, expected))

    families = set()
    for face in os.listdir(os.path.join(root, FONTS)):
        if face.endswith((".ttf", ".otf")):
            families.add(run("/usr/bin/fc-scan", "--format", "%{family}", os.path.join(root, FONTS, face)).stdout.strip())
    check(families == FONT_FAMILIES, "the installed faces are %s" % sorted(families))
    print("installed tree: program, menu entry, %d icons, udev rule (%d lines), %d faces" % (len(ICON_SIZES), len(lines), len(families)))


def check_package(build, work):
    out = os.path.join(work, "package")
    # dpkg-shlibdeps reads every library of the sanitizer build: minutes on a loaded machine.
    result = run("/usr/bin/cpack", "-G", "DEB", "-B", out, cwd=build, timeout=1100)
    check(result.returncode == 0, "cpack failed:\n" + result.stdout[-2000:] + result.stderr[-2000:])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    check(len(debs) == 1, "cpack made %s" % debs)
    deb = os.path.join(out, debs[0])

    info = run("/usr/bin/dpkg-deb", "--info", deb).stdout
    fields = dict(re.findall(r"^ ([A-Za-z-]+): (.*)$", info, re.M))
    check(fields.get("Package") == "talmir-cohera", "Package: %s" % fields.get("Package"))
    check(fields.get("Version") == cache_value(build, "CMAKE_PROJECT_VERSION"), "Version: %s" % fields.get("Version"))
    depends = fields.get("Depends", "")
    for library in ("libc6", "libpipewire-0.3-0", "libx11-6", "libasound2"):
        check(library in depends, "Depends lacks %s: %s" % (library, depends))
    check("pipewire" in fields.get("Recommends", ""), "Recommends: %s" % fields.get("Recommends"))

    contents = run("/usr/bin/dpkg-deb", "--contents", deb).stdout
    for path in (PROGRAM, DESKTOP, RULE, "usr/share/icons/hicolor/48x48/apps/talmir-cohera.png",
                 FONTS + "/TALMIRNotoSansHindi-R.ttf", FONTS + "/TALMIRNotoSansCJKSC-B.otf"):
        check("./" + path in contents, "the package lacks " + path)
    print("package %s: Depends %s" % (debs[0], depends))


def check_starts(root, work):
    """The installed program, with only the installed faces to find, opens its main window and quits
    in order on SIGTERM."""
    x = XServer()
    try:
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = session_env(x, home)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(home, "no-bus")
        env["JUCE_FONT_PATH"] = os.path.join(root, FONTS)
        program = subprocess.Popen([os.path.join(root, PROGRAM)], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        try:
            shown = wait_for(lambda: x.windows("^%s$" % TITLE), 30)
            check(shown, "the installed program showed no main window")
            check(not x.windows("^Error$"), "the installed program stopped at start-up")
            program.terminate()
            check(program.wait(30) == 0, "the installed program did not quit in order")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait(5)
        print("the installed program started and quit")
    finally:
        x.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    build, work = map(os.path.abspath, sys.argv[1:])
    missing = [t for t in TOOLS if not os.path.exists(t)]
    if missing:
        print("skipped: missing " + " ".join(missing))
        return 77

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    root = os.path.join(work, "root")
    try:
        env = dict(os.environ, DESTDIR=root)
        result = run("cmake", "--install", build, "--prefix", "/usr", env=env)
        check(result.returncode == 0, "cmake --install failed:\n" + result.stdout[-2000:] + result.stderr[-2000:])
        check_tree(build, root)
        check_starts(root, work)
        check_package(build, work)
        print("passed: install")
        return 0
    except Failure as failure:
        print("FAILED: install: %s" % failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
