#!/usr/bin/env python3
"""Checks for cli_console_test.sh: what veskar-cli.exe wrote, against the simulated device's log.

  cli_console_check.py frames DEVICE_LOG FORMAT FILE...
      The FILEs (xls: the first with the header line, as record rotates them; pcap and pcapng:
      each read by tshark) hold every frame of DEVICE_LOG once and in order, in whole lines or records,
      and nothing else. Prints the number of frames.

  cli_console_check.py hold-fifo FIFO READY_FILE
      Opens FIFO for reading and never reads: the writer's output stalls once the pipe is full.
      Creates READY_FILE when the pipe has held the same bytes for a second although the
      writer has more (it is blocked), then waits to be killed.

The file readers are those of veskar-cli's own end-to-end tests (tests/cli/e2e/frame_files.py).
"""
import fcntl
import os
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli", "e2e"))

import frame_files  # noqa: E402

STEADY_SECONDS = 1.0
FULL_ENOUGH_BYTES = 32 * 1024
HOLD_SECONDS = 600


def first_difference(got, expected):
    for index, (one, other) in enumerate(zip(got, expected)):
        if one != other:
            return "frame %d: got %r, expected %r" % (index + 1, one, other)
    return "%d frames, the device sent %d" % (len(got), len(expected))


def check_frames(device_log, format_name, paths):
    frames = frame_files.read_frame_log(device_log)
    if format_name == "xls":
        got = []
        for number, path in enumerate(paths):
            got += frame_files.read_xls(path, with_header=number == 0)
        expected = frames
    elif format_name in ("pcap", "pcapng"):
        got = []
        for path in paths:
            got += frame_files.tshark_messages("tshark", path)
        expected = [frame_files.tshark_view_of(message) for _, message in frames]
    else:
        raise SystemExit("unknown format " + format_name)
    if got != expected:
        print("%s: %s" % (" ".join(paths), first_difference(got, expected)))
        return 1
    print("%d frames, each once and in order" % len(got))
    return 0


def bytes_waiting(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def hold_fifo(fifo, ready_file):
    fd = os.open(fifo, os.O_RDONLY)
    last, since = -1, time.monotonic()
    while True:
        waiting = bytes_waiting(fd)
        if waiting != last:
            last, since = waiting, time.monotonic()
        elif waiting >= FULL_ENOUGH_BYTES and time.monotonic() - since >= STEADY_SECONDS:
            break
        time.sleep(0.05)
    open(ready_file, "w").close()
    time.sleep(HOLD_SECONDS)
    return 0


def main():
    command, *args = sys.argv[1:]
    if command == "frames":
        return check_frames(args[0], args[1], args[2:])
    if command == "hold-fifo":
        return hold_fifo(*args)
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
