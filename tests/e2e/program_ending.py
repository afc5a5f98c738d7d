#!/usr/bin/env python3
"""The desktop program's command line and its ending by a signal, end to end: Brimvale is started
under the virtual X server of tests/support/under-xvfb as a fresh user (program_window.py's) with
one WAV file named on its command line as a person's shell hands it over: a relative name with a
blank, taken in the working folder; an absolute name holding a line feed; a relative name holding
a tab. Each must be opened: its project.db, read with the sqlite3 program, comes to name the file's
full path as its source and to hold the source's measurement. The program is then ended by SIGTERM
or SIGHUP, as a session's end or `kill` ends it, and must quit in order: exit code 0 and no
write-ahead log left beside project.db (SQLite removes it when the store closes its connection).

Usage: program_ending.py <Brimvale>"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The helpers come from the scripts beside this one, which must leave no compiled copy in the tree.
sys.dont_write_bytecode = True
from program_masters import query
from program_window import fail, fresh_user, write_tone

# Limits that only keep a broken program from hanging the run; they are no speed targets.
OPEN_LIMIT_S = 90
QUIT_LIMIT_S = 30

# (the file's name, whether it is given relative to the working folder, the signal that ends it)
CASES = [
    ("Plain Tone.wav", True, signal.SIGTERM),
    ("Two\nLines.wav", False, signal.SIGHUP),
    ("Tab\tName.wav", True, signal.SIGTERM),
]


def projects(home):
    """The project.db files under Music/Pellory/Brimvale."""
    root = os.path.join(home, "Music", "Pellory", "Brimvale")
    if not os.path.isdir(root):
        return []
    return [os.path.join(root, name, "project.db") for name in sorted(os.listdir(root))
            if os.path.isfile(os.path.join(root, name, "project.db"))]


def await_measured(program, home, track):
    """The project.db whose source is the track, once it holds the source's measurement."""
    deadline = time.monotonic() + OPEN_LIMIT_S
    while True:
        if program.poll() is not None:
            fail("the program ended (exit code %d) before it opened %r" % (program.returncode, track), program)
        for database in projects(home):
            rows = query(database, "SELECT source, (SELECT count(*) FROM measures WHERE master = 0) AS measured FROM project")
            if rows and rows[0]["source"] == track and rows[0]["measured"] == 1:
                return database
        if time.monotonic() > deadline:
            fail("no project of %r with its measurement within %d s (projects: %r)" % (track, OPEN_LIMIT_S, projects(home)),
                 program)
        time.sleep(0.2)


def main():
    if len(sys.argv) != 2:
        fail("usage: program_ending.py <Brimvale>")
    program_file = os.path.abspath(sys.argv[1])
    if shutil.which("sqlite3") is None:
        fail("sqlite3 is not installed (scripts/setup installs it)")

    for name, relative, ending in CASES:
        with tempfile.TemporaryDirectory(prefix="brimvale-e2e-") as root:
            environment = fresh_user(root)
            tracks = os.path.join(root, "tracks")
            os.makedirs(tracks)
            track = os.path.join(tracks, name)
            write_tone(track, seconds=2.0)

            output = open(os.path.join(root, "output.txt"), "w+b")
            program = subprocess.Popen([program_file, name if relative else track], env=environment, cwd=tracks,
                                       stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
            program.output = output
            database = await_measured(program, environment["HOME"], track)

            program.send_signal(ending)
            try:
                program.wait(timeout=QUIT_LIMIT_S)
            except subprocess.TimeoutExpired:
                fail("the program did not end within %d s of %s" % (QUIT_LIMIT_S, ending.name), program)
            if program.returncode != 0:
                fail("the program ended with exit code %d after %s on %r" % (program.returncode, ending.name, name), program)
            # Looked at before anything opens the database again, which would make a log of its own.
            if os.path.exists(database + "-wal"):
                fail("%s left project.db's write-ahead log behind for %r" % (ending.name, name), program)
            output.close()
            print("program_ending: %r (%s) opened and measured; %s ended the program in order"
                  % (name, "relative" if relative else "absolute", ending.name))


if __name__ == "__main__":
    main()
