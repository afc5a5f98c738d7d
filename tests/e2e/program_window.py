#!/usr/bin/env python3
"""The desktop program end to end, as a person meets it: Brimvale is started under the virtual X
server of tests/support/under-xvfb with a WAV file on its command line, as a fresh user (HOME and
the XDG folders in a temporary folder, a PATH of the system's own tools, a settings file that only
turns the update look-ups and the usage data off), and must open and measure the file: its window
title comes to read "<file name> — Brimvale". The window is then captured to build/gallery as a
PNG, which must show more than a blank surface, and closed as a window manager closes it
(WM_DELETE_WINDOW); the program must end by itself, with exit code 0, within a limit. It is then
started in German and in Russian, and the measurements drawer and the setup panel of each are kept
in the gallery too. Its helpers serve program_masters.py too.

Usage: program_window.py <Brimvale> <gallery folder>"""

import ctypes
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib

# Limits that only keep a broken program from hanging the run; they are no speed targets.
OPEN_LIMIT_S = 90
PAINT_LIMIT_S = 30
QUIT_LIMIT_S = 30


def fail(message, program=None):
    """Ends the check with the message and, given the program, what it wrote (it is ended)."""
    print(os.path.splitext(os.path.basename(sys.argv[0]))[0] + ": " + message, file=sys.stderr)
    if program is not None:
        if program.poll() is None:
            program.kill()
            program.wait()
        print("--- the program's output ---\n" + program_output(program), file=sys.stderr)
    sys.exit(1)


def program_output(program):
    program.output.seek(0)
    return program.output.read().decode("utf-8", "replace")


def write_tone(path, seconds=4.0, rate=48000, frequency=997.0, dbfs=-18.0):
    """A stereo 16-bit sine: something the meters read as a plain, steady loudness."""
    amplitude = 32767 * 10 ** (dbfs / 20)
    frames = bytearray()
    for i in range(int(seconds * rate)):
        sample = int(round(amplitude * math.sin(2 * math.pi * frequency * i / rate)))
        frames += struct.pack("<hh", sample, sample)
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def fresh_user(root, language=None):
    """The environment of a user who never ran the program: nothing of the caller's environment
    but the display, so no variable (CODEX_HOME, CLAUDE_CONFIG_DIR, ...) leads to real files. With
    `language` (a code such as "de"), the settings have that language chosen."""
    home = os.path.join(root, "home")
    folders = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
    }
    for folder in folders.values():
        os.makedirs(folder, mode=0o700, exist_ok=True)
    music = os.path.join(home, "Music")
    os.makedirs(music)
    with open(os.path.join(folders["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w", encoding="utf-8") as dirs:
        dirs.write('XDG_MUSIC_DIR="$HOME/Music"\n')
    # The settings a user would have chosen for a machine without network: no update look-ups by
    # themselves and no usage data, whose question would otherwise sit over the window at first start.
    settings = os.path.join(folders["XDG_CONFIG_HOME"], "Pellory")
    os.makedirs(settings)
    with open(os.path.join(settings, "Brimvale.settings"), "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                  '  <VALUE name="updateAutoCheck" val="0"/>\n  <VALUE name="usageData" val="no"/>\n'
                  + ('  <VALUE name="language" val="%s"/>\n' % language if language else '')
                  + '</PROPERTIES>\n')
    environment = dict(folders)
    environment["XDG_MUSIC_DIR"] = music
    environment["PATH"] = "/usr/bin:/bin"
    environment["LANG"] = "C.UTF-8"
    environment["DISPLAY"] = os.environ["DISPLAY"]
    return environment


def start(program_file, track, environment, root, output_name):
    """The program started on the track as the user of `environment`, in `root`; its output goes
    to the file `output_name` there, which a chatty program cannot fill up as it would a pipe."""
    output = open(os.path.join(root, output_name), "w+b")
    program = subprocess.Popen([program_file, track], env=environment, cwd=root,
                               stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
    program.output = output
    return program


def title_for(track):
    """The window title of the program once it has measured the track."""
    return os.path.basename(track) + " \u2014 Brimvale"


def await_window(program, title):
    """The id of the program's window once it is titled `title`; the check fails when the program
    ends first or the limit passes."""
    deadline = time.monotonic() + OPEN_LIMIT_S
    while True:
        if program.poll() is not None:
            fail("the program ended (exit code %d) before its title read %r" % (program.returncode, title), program)
        window = window_named(title)
        if window is not None:
            return window
        if time.monotonic() > deadline:
            fail("no window titled %r within %d s" % (title, OPEN_LIMIT_S), program)
        time.sleep(0.2)


def window_named(title):
    """The id of the window whose name is `title`, or None; read from xwininfo's tree."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    quoted = ('"' + title + '"').encode("utf-8")
    for line in tree.stdout.splitlines():
        fields = line.split()
        if fields and fields[0].startswith(b"0x") and quoted in line:
            return fields[0].decode()
    return None


def capture(window, png):
    """The window's pixels through xwd, written as an RGB PNG; returns (width, height, pixels)."""
    dump = subprocess.run(["xwd", "-silent", "-id", window], capture_output=True, check=True).stdout
    fields = struct.unpack(">25I", dump[:100])
    header_size, pixmap_format, depth, width, height = fields[0], fields[2], fields[3], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolours = fields[14:17], fields[19]
    if pixmap_format != 2 or bits_per_pixel != 32 or depth < 24:
        fail("xwd gave a %d-bit image of depth %d in format %d; a 24-bit true-colour screen was expected"
             % (bits_per_pixel, depth, pixmap_format))
    data = dump[header_size + 12 * ncolours:]
    order = "<" if byte_order == 0 else ">"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    rows, pixels = [], []
    for y in range(height):
        line = data[y * bytes_per_line: y * bytes_per_line + 4 * width]
        row = bytearray()
        for (value,) in struct.iter_unpack(order + "I", line):
            rgb = tuple((value & mask) >> shift for mask, shift in zip(masks, shifts))
            row += bytes(rgb)
            pixels.append(rgb)
        rows.append(b"\x00" + bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(png, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 6)))
        out.write(chunk(b"IEND", b""))
    return width, height, pixels


def colour_spread(pixels):
    """How many colours the pixels have, and the share of the commonest."""
    counts = {}
    for pixel in pixels:
        counts[pixel] = counts.get(pixel, 0) + 1
    return len(counts), max(counts.values()) / len(pixels)


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def close(window):
    """Asks the window to close as a window manager's close button does: a WM_PROTOCOLS client
    message carrying WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        fail("cannot open the display to close the window")
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = int(window, 16)
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, event.client.window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def await_painted(program, window, png):
    """The window captured to `png` once it paints what its title announces: the whole window, and
    the product's screen below the menu bar and the header on its own, must each show more than
    one surface, so a header over an empty screen does not pass. Returns (width, height, pixels,
    colours of the window)."""
    deadline = time.monotonic() + PAINT_LIMIT_S
    while True:
        width, height, pixels = capture(window, png)
        blank = None
        for part, first_row in (("window", 0), ("screen", 120)):
            count, share = colour_spread(pixels[first_row * width:])
            if part == "window":
                colours = count
            if count < 8 or share > 0.999:
                blank = "the %s shows next to nothing: %d colours, the commonest on %.2f%% of it (%s)" % (
                    part, count, 100.0 * share, png)
                break
        if blank is None:
            return width, height, pixels, colours
        if time.monotonic() > deadline:
            fail(blank, program)
        time.sleep(0.5)


def close_and_await_end(program, window):
    """Closes the window and waits for the program to end by itself, with exit code 0."""
    close(window)
    try:
        program.wait(timeout=QUIT_LIMIT_S)
    except subprocess.TimeoutExpired:
        fail("the program did not end within %d s of its window being closed" % QUIT_LIMIT_S, program)
    if program.returncode != 0:
        fail("the program ended with exit code %d" % program.returncode, program)


# The setup panel's gear in the toolbar, from the window's top right corner: the second button
# from the right, in the header's row.
GEAR_FROM_RIGHT = 58
GEAR_Y = 52


def show_in_language(program_file, gallery, root, language):
    """The program started in `language` on a tone: the window with its measurements drawer open
    (as a first start has it) and then with the setup panel opened from the gear are kept in the
    gallery as brimvale-drawer-<code>.png and brimvale-setup-<code>.png. The panel must change
    what the window shows."""
    environment = fresh_user(root, language)
    track = os.path.join(root, "tone.wav")
    write_tone(track)
    program = start(program_file, track, environment, root, "output.txt")
    window = await_window(program, title_for(track))
    width, height, before, _ = await_painted(program, window, os.path.join(gallery, "brimvale-drawer-%s.png" % language))
    click = ["xdotool", "mousemove", "--window", window, str(width - GEAR_FROM_RIGHT), str(GEAR_Y), "click", "1"]
    if subprocess.run(click, capture_output=True).returncode != 0:
        fail("xdotool could not click the gear", program)
    png = os.path.join(gallery, "brimvale-setup-%s.png" % language)
    deadline = time.monotonic() + PAINT_LIMIT_S
    while True:
        time.sleep(0.5)
        _, _, after = capture(window, png)
        changed = sum(1 for a, b in zip(before, after) if a != b) / len(before)
        if changed > 0.02:
            break
        if time.monotonic() > deadline:
            fail("the gear showed no setup panel in %s: %.2f%% of the window changed (%s)"
                 % (language, 100.0 * changed, png), program)
    close_and_await_end(program, window)
    print("program_window: in %s, the drawer and the setup panel kept (%s)" % (language, png))


def main():
    if len(sys.argv) != 3:
        fail("usage: program_window.py <Brimvale> <gallery folder>")
    program_file, gallery = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("xwininfo", "xwd"):
        if shutil.which(tool) is None:
            fail(tool + " is not installed (scripts/setup installs it)")

    with tempfile.TemporaryDirectory(prefix="brimvale-e2e-") as root:
        environment = fresh_user(root)
        # A blank in the name (the program gets it as one parameter and must still open it) and a
        # letter beyond ASCII, which the title must keep as the em dash after it.
        track = os.path.join(root, "\u00c9t\u00e9 Night.wav")
        write_tone(track)

        program = start(program_file, track, environment, root, "output.txt")
        title = title_for(track)
        window = await_window(program, title)

        os.makedirs(gallery, exist_ok=True)
        png = os.path.join(gallery, "brimvale-program-window.png")
        width, height, pixels, colours = await_painted(program, window, png)
        if width < 820 or height < 640:
            fail("the window is %d x %d, below its minimum of 820 x 640" % (width, height), program)

        close_and_await_end(program, window)
        print("program_window: %r opened, shown %d x %d in %d colours (%s), closed" % (title, width, height, colours, png))

    for language in ("de", "ru"):
        with tempfile.TemporaryDirectory(prefix="brimvale-e2e-") as root:
            show_in_language(program_file, gallery, root, language)


if __name__ == "__main__":
    main()
