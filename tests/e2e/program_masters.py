#!/usr/bin/env python3
"""Masters made and kept, end to end, as a person meets it: Brimvale is started under the virtual
X server of tests/support/under-xvfb as a fresh user (program_window.py's) with a 20 s stereo WAV
of a track with dynamics on its command line. Once its title says it measured the file, the GO
part of the toolbar's modes-and-GO pill is found in a capture of the window header by its colour
and clicked with xdotool. The program must then make the masters of the default wished targets:
project.db, read with the sqlite3 program, comes to hold three masters with their facts and the
measurements of the source and the three masters, each master file the rows name is a 32-bit
float WAV (ffprobe), a grab of the screen (ffmpeg's x11grab) shows the blocks, and Ctrl+Q ends
the program with exit code 0; before that, Space (under Xvfb there is no audio device) must start
nothing and show the notice that there is no audio output. Started again on the same file, it must show the masters back with
nothing made again: the same master rows, the same files untouched, no new master number; Ctrl+Q
ends it with exit code 0 again. Started a third time, the last block's menu, opened with a right
click, deletes its master with one click on its last item: the master's rows leave project.db and
its file the project folder, and the file lies in the temporary user's Trash with the info file
that names where it was. The captures are kept in the gallery folder.

With --held another process holds project.db's write lock (BEGIN IMMEDIATE) from before GO until
the three master files are written and some time after: project.db holds no master row then,
and once the lock goes every master comes into it whole, to be found back after the restart.

Usage: program_masters.py [--held] <Brimvale> <gallery folder>"""

import array
import configparser
import json
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import wave
import zlib

# The helpers come from the script beside this one, which must leave no compiled copy in the tree.
sys.dont_write_bytecode = True
from program_window import await_window, capture, colour_spread, fail, fresh_user, start, title_for, window_named

# Limits that only keep a broken program from hanging the run; they are no speed targets.
GO_LIMIT_S = 60
MAKE_LIMIT_S = 300
QUIT_LIMIT_S = 30
BACK_LIMIT_S = 60
DELETE_LIMIT_S = 30
# How long the second start is watched for work that should not happen (masters made again).
QUIET_S = 5
# The program counts as done with its work once it used less than this share of one core over
# IDLE_SPAN_S: a damage stop's gentler take goes on after the first take's facts are stored.
IDLE_SHARE = 0.05
IDLE_SPAN_S = 2.0
# With --held: how long the lock is still held once the master files are there, past the
# program's ten seconds of patience with a busy file, so that the user is told.
HOLD_AFTER_FILES_S = 14

MASTERS = 3
TRACK_SECONDS = 20.0
# How long Space is given to bring up its notice.
NOTICE_LIMIT_S = 10

# The accent colour GO is filled with while it has modes to make; its pulse and a hover light it
# toward white, up to 42 %.
ACCENT = (0x97, 0x78, 0xFF)
GO_LIFT_LIMIT = 0.5
# The GO part is 64 px wide in a 34 px pill; a smaller accent patch is some other control's glyph.
GO_LEAST = (40, 20)
# The window's 24 px menu bar and 60 px header: GO lies within them.
HEADER_BOTTOM = 84
# The desk screen's block stack: 6 px and the 40 px time ruler under the header, 8 px in from the
# left, the open measurements drawer (320 px) and 4 px at the right, the 28 px legend bar below.
BLOCKS_TOP = HEADER_BOTTOM + 6 + 40
BLOCKS_LEFT = 8
BLOCKS_RIGHT_OFF = 320 + 4
BLOCKS_BOTTOM_OFF = 28

# The dialog dims the whole window with the background colour at 60 % and stands its 560 px
# plate, in the raised colour, at the window's centre.
BACKGROUND = (0x09, 0x06, 0x13)
RAISED = (0x11, 0x0B, 0x24)
DIM = 0.6
NOTICE_WIDTH = 560
# The plate is at least its 124 px of title, buttons and padding tall.
NOTICE_LEAST_HEIGHT = 124


def write_track(path, seconds=TRACK_SECONDS, rate=48000):
    """A stereo 16-bit track with dynamics, peaking at -1 dBFS: a quiet pad, a build, a loud beat
    (kick, bass, off-beat noise hats panned right), a break 40 dB down and a loud close."""
    noise = random.Random(20)
    frames = int(seconds * rate)
    left, right = [0.0] * frames, [0.0] * frames
    tau = 2 * math.pi
    for i in range(frames):
        t = i / rate
        if t < 4:
            level = 0.05
        elif t < 8:
            level = 0.05 + 0.95 * (t - 4) / 4
        elif t < 14 or t >= 16:
            level = 1.0
        else:
            level = 0.01
        swell = 0.6 + 0.4 * math.sin(tau * 0.5 * t)
        pad = swell * (math.sin(tau * 220.0 * t) + math.sin(tau * 277.2 * t) + math.sin(tau * 329.6 * t)) / 3
        beat = t % 0.5
        offbeat = (t + 0.25) % 0.5
        drums = level > 0.5
        kick = math.exp(-12 * beat) * math.sin(tau * 55.0 * beat) if drums else 0.0
        bass = 0.35 * math.sin(tau * 55.0 * t) * (1 - beat) if drums else 0.0
        hat = 0.25 * math.exp(-60 * offbeat) * noise.uniform(-1, 1) if drums else 0.0
        left[i] = level * (0.35 * pad + kick + bass + 0.4 * hat)
        right[i] = level * (0.25 * pad + kick + 0.8 * bass + hat)
    scale = 32767 * 10 ** (-1 / 20) / max(max(map(abs, left)), max(map(abs, right)))
    samples = array.array("h", [0]) * (2 * frames)
    samples[0::2] = array.array("h", (int(round(v * scale)) for v in left))
    samples[1::2] = array.array("h", (int(round(v * scale)) for v in right))
    if sys.byteorder == "big":
        samples.byteswap()
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(samples.tobytes())


# The program's tools

def run(arguments):
    """What a tool printed, or None when it failed (its error then in `run.error`)."""
    result = subprocess.run(arguments, capture_output=True)
    if result.returncode != 0:
        run.error = result.stderr.decode("utf-8", "replace").strip()
        return None
    return result.stdout.decode("utf-8", "replace")


def xdotool(*arguments, program=None):
    if run(["xdotool"] + [str(a) for a in arguments]) is None:
        fail("xdotool %s failed: %s" % (" ".join(str(a) for a in arguments), run.error), program)


def query(database, sql):
    """The rows of `sql` in the database through the sqlite3 program, as dictionaries; None when
    it cannot be read now (not made yet, or held by a write past the busy timeout)."""
    if not os.path.isfile(database):
        return None
    text = run(["sqlite3", "-json", "-cmd", ".timeout 5000", database, sql])
    if text is None:
        return None
    return json.loads(text) if text.strip() else []


def window_place(window):
    """The window's upper-left corner on the screen and its size, from xwininfo (None: the whole
    screen's)."""
    text = run(["xwininfo"] + (["-id", window] if window else ["-root"])) or ""
    fields = {}
    for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        match = re.search(r"^\s*" + name + r":\s*(-?\d+)", text, re.MULTILINE)
        if match is None:
            fail("xwininfo tells no %r of window %s" % (name, window or "root"))
        fields[name] = int(match.group(1))
    return (fields["Absolute upper-left X"], fields["Absolute upper-left Y"], fields["Width"], fields["Height"])


# Finding GO

def go_lit(pixel):
    """Whether the pixel is GO's fill: the accent colour, lit toward white by up to the limit."""
    r, g, b = pixel
    if b < 245:
        return False
    lift_r = (r - ACCENT[0]) / (255 - ACCENT[0])
    lift_g = (g - ACCENT[1]) / (255 - ACCENT[1])
    return -0.03 <= lift_r <= GO_LIFT_LIMIT and -0.03 <= lift_g <= GO_LIFT_LIMIT and abs(lift_r - lift_g) < 0.06


def find_go(width, pixels):
    """GO's rectangle (x, y, w, h) in the window: the bounds of the largest patch of GO's fill in
    the header, when it is at least GO's size; else None."""
    rows = min(HEADER_BOTTOM, len(pixels) // width)
    lit = bytearray(1 if go_lit(pixels[i]) else 0 for i in range(rows * width))
    best, best_count = None, 0
    for start_index in range(len(lit)):
        if lit[start_index] != 1:
            continue
        lit[start_index] = 2
        stack, count = [start_index], 0
        left, top, right, bottom = width, rows, -1, -1
        while stack:
            index = stack.pop()
            count += 1
            y, x = divmod(index, width)
            left, right, top, bottom = min(left, x), max(right, x), min(top, y), max(bottom, y)
            for near, inside in ((index - 1, x > 0), (index + 1, x + 1 < width),
                                 (index - width, y > 0), (index + width, y + 1 < rows)):
                if inside and lit[near] == 1:
                    lit[near] = 2
                    stack.append(near)
        if count > best_count:
            best, best_count = (left, top, right - left + 1, bottom - top + 1), count
    if best is None or best[2] < GO_LEAST[0] or best[3] < GO_LEAST[1]:
        return None
    return best


def fill_of(width, pixels, go):
    """The commonest colour of the plain fill at GO's left end, beside its words and glyph."""
    x, y, _, h = go
    counts = {}
    for row in range(y + h // 2 - 6, y + h // 2 + 7):
        for column in range(x + 2, x + 9):
            pixel = pixels[row * width + column]
            counts[pixel] = counts.get(pixel, 0) + 1
    return max(counts, key=counts.get)


def await_go(program, window, png):
    """GO's rectangle once the window shows it ready to make masters (the capture kept in `png`)."""
    deadline = time.monotonic() + GO_LIMIT_S
    while True:
        width, _, pixels = capture(window, png)
        go = find_go(width, pixels)
        if go is not None:
            return go
        if program.poll() is not None:
            fail("the program ended (exit code %d) before GO showed" % program.returncode, program)
        if time.monotonic() > deadline:
            fail("no GO ready to make masters in the window header within %d s (%s)" % (GO_LIMIT_S, png), program)
        time.sleep(0.5)


def pointer_away(window):
    """Moves the pointer off the window to the screen's far corner (onto the window's own bottom
    left corner when the window reaches it), so no hover lights what is looked at next."""
    x, y, w, h = window_place(window)
    _, _, screen_width, screen_height = window_place(None)
    if x + w < screen_width or y + h < screen_height:
        xdotool("mousemove", screen_width - 1, screen_height - 1)
    else:
        xdotool("mousemove", "--window", window, 0, h - 1)


# Reading the project

def project_folder(home):
    """The one project folder under Music/Pellory/Brimvale that holds project.db, or None."""
    root = os.path.join(home, "Music", "Pellory", "Brimvale")
    found = [os.path.join(root, name) for name in sorted(os.listdir(root))
             if os.path.isfile(os.path.join(root, name, "project.db"))] if os.path.isdir(root) else []
    return found[0] if len(found) == 1 else None


def master_files(folder):
    """The master files in the folder ("#<n> <name>.wav") with their size and modification time."""
    return {name: (os.stat(os.path.join(folder, name)).st_size, os.stat(os.path.join(folder, name)).st_mtime_ns)
            for name in sorted(os.listdir(folder)) if name.startswith("#") and name.endswith(".wav")}


def made_state(database):
    """(masters, measured numbers): the masters rows and the numbers with a measures row, or None."""
    masters = query(database, "SELECT number, target_key, file_name, has_facts, settled FROM masters ORDER BY number")
    measured = query(database, "SELECT master FROM measures ORDER BY master")
    if masters is None or measured is None:
        return None
    return masters, [row["master"] for row in measured]


def all_made(state):
    if state is None:
        return False
    masters, measured = state
    numbers = [row["number"] for row in masters]
    # Settled too: a master the next start finds unsettled is made again. A damage stop may still
    # be making a gentler take of a settled master: `await_idle` waits for that.
    return (numbers == list(range(1, MASTERS + 1)) and all(row["has_facts"] == 1 and row["settled"] == 1 for row in masters)
            and set(range(0, MASTERS + 1)) <= set(measured))


def describe(database, folder):
    """What the database and the folder held, for a failure."""
    lines = []
    for sql in ("SELECT number, target_key, target_name, file_name, has_facts, settled, damage FROM masters ORDER BY number",
                "SELECT master, file_size, seconds, integrated_lufs, true_peak_dbtp FROM measures ORDER BY master",
                "SELECT position, target_key FROM wishes ORDER BY position"):
        rows = query(database, sql) if database else None
        lines.append(sql + "\n  " + ("\n  ".join(json.dumps(row) for row in rows) if rows else
                                      "(no rows)" if rows == [] else "(cannot read: %s)" % getattr(run, "error", "no database")))
    if folder and os.path.isdir(folder):
        lines.append("folder %s:\n  %s" % (folder, "\n  ".join(sorted(os.listdir(folder)))))
    return "\n".join(lines)


def await_masters(program, home):
    """The project folder once project.db holds the three masters, each with its facts, and the
    measurements of the source (0) and of each master; the check fails at the limit."""
    deadline = time.monotonic() + MAKE_LIMIT_S
    folder = None
    while True:
        folder = folder or project_folder(home)
        database = os.path.join(folder, "project.db") if folder else None
        if database and all_made(made_state(database)):
            return folder
        if program.poll() is not None:
            fail("the program ended (exit code %d) while masters were being made\n%s"
                 % (program.returncode, describe(database, folder)), program)
        if time.monotonic() > deadline:
            fail("no %d masters with their facts and measurements within %d s of GO; project.db held:\n%s"
                 % (MASTERS, MAKE_LIMIT_S, describe(database, folder)), program)
        time.sleep(1.0)


def cpu_seconds(program):
    """The CPU time the program has used so far, from /proc; None once it is gone."""
    try:
        with open("/proc/%d/stat" % program.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def await_idle(program):
    """Returns once the program has all but stopped working: every master's row may stand with
    its facts while a damage stop still makes a gentler take of it, which lands in project.db
    later. The check fails at the limit."""
    deadline = time.monotonic() + MAKE_LIMIT_S
    earlier = [(time.monotonic(), cpu_seconds(program))]
    while True:
        time.sleep(0.5)
        now, used = time.monotonic(), cpu_seconds(program)
        if used is None or program.poll() is not None:
            fail("the program ended while it finished its masters", program)
        earlier.append((now, used))
        while len(earlier) > 1 and now - earlier[1][0] >= IDLE_SPAN_S:
            earlier.pop(0)
        since, before = earlier[0]
        if now - since >= IDLE_SPAN_S and used - before < IDLE_SHARE * (now - since):
            return
        if now > deadline:
            fail("the program kept working %d s after its masters were stored" % MAKE_LIMIT_S, program)


def snapshot(folder):
    """What must outlive a restart: every masters row, the masters' measures rows and files."""
    database = os.path.join(folder, "project.db")
    masters = query(database, "SELECT * FROM masters ORDER BY number")
    measures = query(database, "SELECT * FROM measures WHERE master > 0 ORDER BY master")
    return {"masters": masters, "measures": measures, "files": master_files(folder)}


def opened_ms(folder):
    rows = query(os.path.join(folder, "project.db"), "SELECT opened_ms FROM project")
    return rows[0]["opened_ms"] if rows else None


# Checking the files and the screen

def check_master_files(program, folder, masters):
    """Each master file the rows name is "#<n> <name>.wav" in the folder, a 32-bit float WAV as
    long as the track, and the size its measurement recorded."""
    database = os.path.join(folder, "project.db")
    sizes = {row["master"]: row["file_size"] for row in query(database, "SELECT master, file_size FROM measures")}
    for row in masters:
        name = row["file_name"]
        path = os.path.join(folder, name)
        if not re.fullmatch(r"#%d .+\.wav" % row["number"], name):
            fail("master %d's file is named %r, not \"#%d <name>.wav\"" % (row["number"], name, row["number"]), program)
        if not os.path.isfile(path):
            fail("master %d's file %r is not in %s\n%s" % (row["number"], name, folder, describe(database, folder)), program)
        probed = run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=codec_name,channels:format=duration", "-of", "json", path])
        if probed is None:
            fail("ffprobe cannot read master %d's file %r: %s" % (row["number"], name, run.error), program)
        facts = json.loads(probed)
        codec = facts["streams"][0]["codec_name"] if facts.get("streams") else None
        if codec != "pcm_f32le":
            fail("master %d's file %r holds %s, not 32-bit float (pcm_f32le)" % (row["number"], name, codec), program)
        seconds = float(facts["format"]["duration"])
        if abs(seconds - TRACK_SECONDS) > 0.5:
            fail("master %d's file %r lasts %.3f s, the track %.1f s" % (row["number"], name, seconds, TRACK_SECONDS), program)
        if sizes.get(row["number"]) != os.path.getsize(path):
            fail("master %d's measurement is of a file of %s bytes, %r has %d"
                 % (row["number"], sizes.get(row["number"]), name, os.path.getsize(path)), program)


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG, unfiltered with zlib's help."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is no PNG" % path)
    position, header, packed = 8, None, bytearray()
    while position < len(data):
        (length,) = struct.unpack(">I", data[position:position + 4])
        kind, body = data[position + 4:position + 8], data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        fail("%s is a PNG of depth %d, colour type %d, interlace %d; 8-bit RGB was expected"
             % (path, depth, colour_type, interlace))
    step = 3 if colour_type == 2 else 4
    stride = width * step
    raw = zlib.decompress(bytes(packed))
    rows, above = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(step, stride):
                line[i] = (line[i] + line[i - step]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, above))
        elif kind == 3:
            for i in range(stride):
                line[i] = (line[i] + ((line[i - step] if i >= step else 0) + above[i]) // 2) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a, b, c = (line[i - step] if i >= step else 0), above[i], (above[i - step] if i >= step else 0)
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        above = line
        rows.append(bytes(line) if step == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3))
    return width, height, rows


def grab_screen(program, window, png):
    """Grabs the screen with ffmpeg's x11grab into `png` and checks that the window's block area
    shows more than one flat colour."""
    command = ["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-i", os.environ["DISPLAY"],
               "-frames:v", "1", "-pred", "none", "-pix_fmt", "rgb24", png]
    if run(command) is None:
        fail("ffmpeg cannot grab the screen: %s" % run.error, program)
    screen_width, screen_height, rows = read_png(png)
    x, y, w, h = window_place(window)
    left, top = max(0, x + BLOCKS_LEFT), max(0, y + BLOCKS_TOP)
    right, bottom = min(screen_width, x + w - BLOCKS_RIGHT_OFF), min(screen_height, y + h - BLOCKS_BOTTOM_OFF)
    if right - left < 100 or bottom - top < 100:
        fail("the block area %d,%d to %d,%d of the %d x %d window is not on the %d x %d screen"
             % (left, top, right, bottom, w, h, screen_width, screen_height), program)
    pixels = [tuple(row[i:i + 3]) for row in rows[top:bottom] for i in range(3 * left, 3 * right, 3)]
    count, share = colour_spread(pixels)
    if count < 8 or share > 0.98:
        fail("the block area shows next to nothing: %d colours, the commonest on %.2f%% of it (%s)"
             % (count, 100.0 * share, png), program)
    return count, share


def focus(program, window):
    """Gives the window the input focus unless it holds it, so that typed keys reach it."""
    focused = run(["xdotool", "getwindowfocus"])
    if focused is None or int(focused.strip() or 0) != int(window, 16):
        xdotool("windowfocus", "--sync", window, program=program)


def notice_plate(width, height, pixels):
    """The height of the dialog's plate at the window's centre: the longest run of the raised
    colour down the column just inside the plate's left edge."""
    x = (width - NOTICE_WIDTH) // 2 + 4
    longest = run_length = 0
    for y in range(height):
        run_length = run_length + 1 if pixels[y * width + x] == RAISED else 0
        longest = max(longest, run_length)
    return longest


def dimmed_as_before(before, after, rows):
    """The share of the first `rows` rows' pixels that read in `after` as in `before` under the
    dialog's dim."""
    same = 0
    for was, now in zip(before[:rows], after[:rows]):
        if all(abs(n - round(DIM * b + (1 - DIM) * w)) <= 4 for w, n, b in zip(was, now, BACKGROUND)):
            same += 1
    return same / rows


def press_space_without_output(program, window, gallery, scratch):
    """Space with no audio device starts nothing and says so: the window dims under the notice's
    plate at its centre, and under the dim the menu bar, the header with the play pill and the
    time ruler with its position read as they did before Space (no pause glyph, no moving play line)."""
    pointer_away(window)
    focus(program, window)
    width, _, before = capture(window, os.path.join(scratch, "before-space.png"))
    xdotool("key", "space", program=program)
    band = (HEADER_BOTTOM + 6 + 40) * width
    png = os.path.join(gallery, "brimvale-no-output.png")
    deadline = time.monotonic() + NOTICE_LIMIT_S
    while True:
        width, height, after = capture(window, png)
        plate, same = notice_plate(width, height, after), dimmed_as_before(before, after, band)
        if plate >= NOTICE_LEAST_HEIGHT and same > 0.99:
            return
        if time.monotonic() > deadline:
            fail("Space without an audio device showed no notice over an unchanged window: the plate at the "
                 "centre is %d px tall (at least %d wanted), %.1f%% of the header and ruler read as before "
                 "under the dim (%s)" % (plate, NOTICE_LEAST_HEIGHT, 100.0 * same, png), program)
        time.sleep(0.3)


def quit_by_keys(program, window, title, which):
    """Ctrl+Q typed as a keyboard types it (through the server's input, XTEST) while the window
    holds the input focus; the program (at its `which` start) must end by itself with exit code 0."""
    focus(program, window)
    xdotool("key", "ctrl+q", program=program)
    try:
        program.wait(timeout=QUIT_LIMIT_S)
    except subprocess.TimeoutExpired:
        shown = "its window still shows" if window_named(title) else "its window is gone"
        fail("the program did not end within %d s of Ctrl+Q at its %s start; %s" % (QUIT_LIMIT_S, which, shown), program)
    if program.returncode != 0:
        fail("the program ended with exit code %d after Ctrl+Q at its %s start" % (program.returncode, which), program)


def hold_lock(program, database):
    """Another process that holds the database's write lock until its standard input closes,
    once it holds it."""
    code = ("import sqlite3, sys\n"
            "c = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)\n"
            "c.execute('BEGIN IMMEDIATE')\n"
            "print('held', flush=True)\n"
            "sys.stdin.read()\n"
            "c.execute('COMMIT')\n")
    holder = subprocess.Popen([sys.executable, "-c", code, database], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    if holder.stdout.readline().strip() != "held":
        fail("the second process could not take project.db's write lock", program)
    return holder


def hold_across_go(program, window, home, holder, gallery):
    """While the lock is held the masters' files are written but project.db keeps no row of them;
    the lock goes some time after the files are there, the window's notice kept in the gallery."""
    folder = project_folder(home)
    database = os.path.join(folder, "project.db")
    deadline = time.monotonic() + MAKE_LIMIT_S
    while len(master_files(folder)) < MASTERS:
        if program.poll() is not None:
            fail("the program ended (exit code %d) while project.db was held" % program.returncode, program)
        if time.monotonic() > deadline:
            fail("no %d master files within %d s of GO while project.db was held\n%s"
                 % (MASTERS, MAKE_LIMIT_S, describe(database, folder)), program)
        time.sleep(0.5)
    time.sleep(HOLD_AFTER_FILES_S)
    capture(window, os.path.join(gallery, "brimvale-masters-held.png"))
    rows = query(database, "SELECT count(*) AS n FROM masters")
    if rows is None or rows[0]["n"] != 0:
        fail("project.db took master rows while another process held its write lock: %s" % rows, program)
    holder.stdin.close()
    if holder.wait(timeout=30) != 0:
        fail("the second process could not end its hold of project.db", program)


def make_masters(program, window, home, gallery, scratch, held=False):
    """The first start, its file measured: GO is found and clicked, the masters are checked in
    the project, its files and on the screen. Returns GO's rectangle, its look with every master
    made, the project folder and the grab's colour count and commonest share. With `held` another
    process holds project.db's write lock across GO."""
    go = await_go(program, window, os.path.join(gallery, "brimvale-masters-go.png"))
    holder = hold_lock(program, os.path.join(project_folder(home), "project.db")) if held else None
    xdotool("mousemove", "--window", window, go[0] + go[2] // 2, go[1] + go[3] // 2, program=program)
    time.sleep(0.3)
    xdotool("click", "1", program=program)
    pointer_away(window)
    if holder is not None:
        hold_across_go(program, window, home, holder, gallery)

    folder = await_masters(program, home)
    await_idle(program)
    if holder is not None:
        # Every master in, the program says so; its notice is put away as a person would.
        time.sleep(1.0)
        xdotool("key", "Escape", program=program)
        time.sleep(0.5)
    masters, _ = made_state(os.path.join(folder, "project.db"))
    check_master_files(program, folder, masters)
    count, share = grab_screen(program, window, os.path.join(gallery, "brimvale-masters-screen.png"))

    # With everything made GO no longer calls for making; its look now is the one the second start
    # must come back to.
    width, _, pixels = capture(window, os.path.join(scratch, "made.png"))
    made_look = fill_of(width, pixels, go)
    if go_lit(made_look):
        fail("GO still offers to make masters once all %d are made" % MASTERS, program)
    return go, made_look, folder, count, share


def find_masters_back(program, window, folder, go, made_look, before, first_opened, gallery):
    """The second start, its file measured: once it opened the project again and GO shows every
    master made, it must stay so, with the same master rows and files, for a while."""
    database = os.path.join(folder, "project.db")
    back_png = os.path.join(gallery, "brimvale-masters-back.png")
    deadline = time.monotonic() + BACK_LIMIT_S
    while True:
        reopened = opened_ms(folder)
        width, _, pixels = capture(window, back_png)
        if reopened is not None and reopened != first_opened and fill_of(width, pixels, go) == made_look:
            break
        if program.poll() is not None:
            fail("the program ended (exit code %d) before it showed the masters back" % program.returncode, program)
        if time.monotonic() > deadline:
            fail("the second start showed no GO with every master made within %d s (opened_ms %s, was %s; %s)\n%s"
                 % (BACK_LIMIT_S, reopened, first_opened, back_png, describe(database, folder)), program)
        time.sleep(0.5)
    quiet_until = time.monotonic() + QUIET_S
    while True:
        after = snapshot(folder)
        for part in ("masters", "measures", "files"):
            if after[part] != before[part]:
                fail("the second start changed the masters' %s:\nbefore %s\nafter  %s"
                     % (part, json.dumps(before[part]), json.dumps(after[part])), program)
        if time.monotonic() > quiet_until:
            return
        time.sleep(1.0)


def shown_windows():
    """The ids of the screen's mapped top-level windows: the program's and any menu over it."""
    shown = []
    for line in (run(["xwininfo", "-root", "-children"]) or "").splitlines():
        fields = line.split()
        if fields and fields[0].startswith("0x") and "IsViewable" in (run(["xwininfo", "-id", fields[0]]) or ""):
            shown.append(fields[0])
    return shown


def trashed_path(info):
    """The path a freedesktop.org ".trashinfo" file says its item was at, unquoted; None without one."""
    reading = configparser.ConfigParser(interpolation=None)
    if not reading.read(info, encoding="utf-8") or not reading.has_option("Trash Info", "Path"):
        return None
    return urllib.parse.unquote(reading["Trash Info"]["Path"])


def delete_a_master(program, window, folder, data, gallery):
    """The last block's menu, opened by a right click on its wave, and its last item ("Delete")
    clicked: one master's rows leave project.db and its file the project folder, and the file lies
    in the user's Trash (`data`, the user's XDG_DATA_HOME, then Trash/files, the size it had)
    beside an info file naming where it was. Returns the file's name."""
    database = os.path.join(folder, "project.db")
    names = {row["number"]: row["file_name"] for row in query(database, "SELECT number, file_name FROM masters")}
    sizes = {name: os.path.getsize(os.path.join(folder, name)) for name in names.values()}
    _, _, _, height = window_place(window)
    before = set(shown_windows())
    xdotool("mousemove", "--window", window, BLOCKS_LEFT + 200, height - BLOCKS_BOTTOM_OFF - 20, program=program)
    time.sleep(0.3)
    xdotool("click", "3", program=program)
    deadline = time.monotonic() + DELETE_LIMIT_S
    while True:
        menus = [shown for shown in shown_windows() if shown not in before]
        if menus:
            break
        if time.monotonic() > deadline:
            fail("no menu showed within %d s of a right click on the last block" % DELETE_LIMIT_S, program)
        time.sleep(0.2)
    x, y, w, h = window_place(menus[0])
    capture(menus[0], os.path.join(gallery, "brimvale-masters-delete-menu.png"))
    xdotool("mousemove", x + w // 2, y + h - 12, program=program)
    time.sleep(0.3)
    xdotool("click", "1", program=program)
    pointer_away(window)

    while True:
        rows = query(database, "SELECT number FROM masters")
        left = [row["number"] for row in rows] if rows is not None else None
        if left is not None and len(left) == len(names) - 1:
            break
        if program.poll() is not None:
            fail("the program ended (exit code %d) after a master's Delete" % program.returncode, program)
        if time.monotonic() > deadline:
            fail("project.db still holds masters %s %d s after a master's Delete\n%s"
                 % (left, DELETE_LIMIT_S, describe(database, folder)), program)
        time.sleep(0.5)
    (gone,) = set(names) - set(left)
    name = names[gone]
    if query(database, "SELECT master FROM measures WHERE master = %d" % gone):
        fail("master %d was deleted but its measurement stays in project.db" % gone, program)
    if os.path.exists(os.path.join(folder, name)):
        fail("master %d was deleted but its file %r stays in the project folder" % (gone, name), program)
    trash = os.path.join(data, "Trash")
    trashed = os.path.join(trash, "files", name)
    if not os.path.isfile(trashed) or os.path.getsize(trashed) != sizes[name]:
        fail("master %d's file %r is not in the Trash %s whole (it holds %s)" % (
            gone, name, trash, sorted(os.listdir(os.path.join(trash, "files"))) if os.path.isdir(trash) else "nothing"),
            program)
    where = trashed_path(os.path.join(trash, "info", name + ".trashinfo"))
    if where != os.path.join(folder, name):
        fail("the Trash's info of master %d's file names %r, not %r" % (gone, where, os.path.join(folder, name)), program)
    return name


def main():
    arguments = sys.argv[1:]
    held = arguments[:1] == ["--held"]
    if held:
        arguments = arguments[1:]
    if len(arguments) != 2:
        fail("usage: program_masters.py [--held] <Brimvale> <gallery folder>")
    program_file, gallery = os.path.abspath(arguments[0]), os.path.abspath(arguments[1])
    if held:
        gallery = os.path.join(gallery, "held")
    for tool in ("xwininfo", "xwd", "xdotool", "sqlite3", "ffprobe", "ffmpeg"):
        if shutil.which(tool) is None:
            fail(tool + " is not installed (scripts/setup installs it)")
    os.makedirs(gallery, exist_ok=True)

    with tempfile.TemporaryDirectory(prefix="brimvale-e2e-") as root:
        environment = fresh_user(root)
        track = os.path.join(root, "Brook Drums.wav")
        write_track(track)
        title = title_for(track)

        program = start(program_file, track, environment, root, "output.txt")
        window = await_window(program, title)
        go, made_look, folder, count, share = make_masters(program, window, environment["HOME"], gallery, root, held)
        # Before the masters' snapshot: the first start may still be changing its masters while
        # Space is checked. Ctrl+Q then passes the notice by: the dialog leaves the window's
        # shortcuts to it.
        press_space_without_output(program, window, gallery, root)
        before = snapshot(folder)
        first_opened = opened_ms(folder)
        quit_by_keys(program, window, title, "first")

        program = start(program_file, track, environment, root, "output-again.txt")
        window = await_window(program, title)
        find_masters_back(program, window, folder, go, made_look, before, first_opened, gallery)
        # Nothing has been clicked at this start: the shortcut must work with the focus the window
        # was shown with.
        quit_by_keys(program, window, title, "second")

        second_opened = opened_ms(folder)
        program = start(program_file, track, environment, root, "output-third.txt")
        window = await_window(program, title)
        find_masters_back(program, window, folder, go, made_look, before, second_opened, gallery)
        trashed = delete_a_master(program, window, folder, environment["XDG_DATA_HOME"], gallery)
        quit_by_keys(program, window, title, "third")

        print("program_masters%s: GO at %d,%d (%d x %d) made %s, found back after a restart, %s deleted into the Trash; "
              "the blocks show %d colours, the commonest on %.1f%% (%s)"
              % (" (project.db held across GO)" if held else "", go[0], go[1], go[2], go[3],
                 ", ".join(sorted(before["files"])), trashed, count, 100.0 * share, gallery))


if __name__ == "__main__":
    main()
