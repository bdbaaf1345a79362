#!/usr/bin/env python3
"""Records what real programs write to an xterm of the text screen's size (80 x 25) and writes
each as a seed of the terminal target (corpus/terminal/program-*): pieces of at most 127 bytes,
each behind its record byte. The programs are the ones the terminal has to show well: a
coloured listing, a curses program, an editor and a pager, each ended by its own key."""

import os
import pathlib
import pty
import select
import struct
import subprocess
import tempfile
import time
import fcntl
import termios

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus" / "terminal"

# name, command, keys typed after the program had a second to draw its screen
PROGRAMS = [
    ("ls-color", ["ls", "--color=always", "-l", "-F", "/usr/bin/", "/etc/"], b""),
    ("watch-curses", ["watch", "-n", "0.2", "-d", "date +%S; ls --color=always /"], b"\x03"),
    ("top", ["top", "-d", "0.3"], b"q"),
    ("vim-start", ["vim", "-N", "-u", "DEFAULTS", "-c", "syntax on", "make_seeds.py"], b":q\r"),
    ("less", ["less", "make_seeds.py"], b" q"),
]


def record(command, keys):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    environment = dict(os.environ, TERM="xterm", COLUMNS="80", LINES="25", LANG="C.UTF-8")
    child = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                             env=environment, cwd=CORPUS.parent.parent, start_new_session=True)
    os.close(slave)
    output = b""
    deadline = time.monotonic() + 1.0
    typed = False
    while True:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                output += os.read(master, 65536)
            except OSError:
                break
        if not typed and time.monotonic() > deadline:
            os.write(master, keys)
            typed = True
        if typed and child.poll() is not None and not ready:
            break
        if time.monotonic() > deadline + 3:
            child.kill()
    child.wait()
    os.close(master)
    return output


def records(output, size=4096):
    """The first `size` bytes of output as records of 127 bytes."""
    output = output[:size]
    return b"".join(bytes([len(output[i:i + 127])]) + output[i:i + 127]
                    for i in range(0, len(output), 127))


if __name__ == "__main__":
    CORPUS.mkdir(parents=True, exist_ok=True)
    for name, command, keys in PROGRAMS:
        (CORPUS / f"program-{name}").write_bytes(records(record(command, keys)))
