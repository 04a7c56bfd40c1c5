#!/usr/bin/env python3
"""veskar-cli convert and stats end to end: captures recorded from simdevice through real
pseudo-terminals, and Save sets written here as veskar.exe writes them, read back by the real
program into every format (and by tshark); the device's frame log as the truth.

    cli_read_back_test.py [unittest arguments, such as a class name]

VESKAR_CLI and VESKAR_SIMDEVICE name the programs (CTest sets them).
"""
import calendar
import collections
import csv
import io
import json
import math
import os
import random
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import frame_files  # noqa: E402
from cli_pty_test import (  # noqa: E402
    FORMATS, MAX_RATE, MAX_RATE_QUIET, TSHARK, CaptureTestCase, recording_files,
    rows_in_recording)
from frame_files import read_output  # noqa: E402
from pty_programs import wait_until  # noqa: E402

XLS_HEADER = "Seq\tTime\tLen\tData\n"
SAVE_ROWS_PER_FILE = 65534


def data_text(message):
    """The Data text of a frame, as veskar.exe writes it."""
    return "S<%02X:%s>" % (message[0] >> 1, "r" if message[0] & 1 else "w") + "".join(
        "%02X " % byte for byte in message[1:])


def per_address(frames):
    """{7-bit address: [frames, reads, writes, data bytes]} of (seq, message) frames."""
    figures = collections.defaultdict(lambda: [0, 0, 0, 0])
    for _, message in frames:
        entry = figures[message[0] >> 1]
        entry[0] += 1
        entry[1 if message[0] & 1 else 2] += 1
        entry[3] += len(message) - 1
    return dict(figures)


def totals_of(figures):
    return [sum(entry[i] for entry in figures.values()) for i in range(4)]


def parse_stats(text, format_name):
    """(per address, totals) from stats' output in any of its formats."""
    figures, totals = {}, None
    if format_name == "table":
        lines = text.splitlines()
        assert lines[0].split()[:5] == ["addr", "frames", "reads", "writes", "data"], lines[0]
        for line in lines[1:]:
            fields = line.split()
            if fields[0] == "total":
                totals = [int(value) for value in fields[1:5]]
            elif fields[0].startswith("0x"):
                figures[int(fields[0], 16)] = [int(value) for value in fields[1:5]]
    elif format_name == "csv":
        records = list(csv.reader(io.StringIO(text, newline="")))
        assert records[0] == ["addr", "frames", "reads", "writes", "data_bytes", "first", "last",
                              "frames_per_s"], records[0]
        for record in records[1:]:
            values = [int(value) for value in record[1:5]]
            if record[0] == "total":
                totals = values
            else:
                figures[int(record[0], 16)] = values
    else:
        for line in text.splitlines():
            record = json.loads(line)
            values = [record[key] for key in ("frames", "reads", "writes", "data_bytes")]
            if record.get("total"):
                totals = values
            else:
                figures[record["addr"]] = values
    return figures, totals


class ReadBackTestCase(CaptureTestCase):

    def convert(self, *args, name, expect_exit=0, via=()):
        """Runs veskar-cli convert ARGS to its end; the process."""
        cli = self.run_cli("convert", *args, name=name, via=via)
        self.assertEqual(cli.process.returncode, expect_exit, cli.stderr())
        return cli

    def assertTshark(self, path, frames):
        if TSHARK is None:
            return
        packets = frame_files.tshark_messages(TSHARK, path)
        self.assertEqual(packets, [frame_files.tshark_view_of(message) for _, message in frames],
                         "what tshark reads in %s" % path)


# --- a recording and its raw capture, converted ---------------------------------------------------

class ConvertRecording(ReadBackTestCase):
    FRAMES = 140000  # three files of a Realtime-Save set: 65534, 65535 and the rest

    def test_a_recorded_set_and_its_raw_capture_convert_to_every_format(self):
        """record --raw at full speed; convert bus_0.xls (the whole set) and bus.raw to every
        format: every frame of the device's log once, in order, with its Seq; times within the
        capture (the set's dates from its files); the pcap as tshark reads it."""
        device = self.start_device("mixed", *MAX_RATE, "--count", str(self.FRAMES))
        base, raw = self.dir / "bus.xls", self.dir / "bus.raw"
        cli = self.start_cli("record", device.port, base, "--raw", raw, *MAX_RATE_QUIET)
        started = time.time()
        frames = self.finish_capture(device, cli, lambda: rows_in_recording(self.dir, "bus", "xls"))
        ended = time.time()
        files = recording_files(self.dir, "bus", "xls")
        self.assertEqual(sorted(files), [0, 1, 2])

        for source in ("bus_0.xls", "bus.raw"):
            for format_name in FORMATS:
                with self.subTest(source=source, format=format_name):
                    output = self.dir / ("from-%s.%s" % (source.replace(".", "-"), format_name))
                    before = time.time()
                    cli = self.convert(self.dir / source, "-o", output,
                                       name="convert-%s-%s" % (source, format_name))
                    rows, times = read_output(output, format_name)
                    self.assertFramesEqual(rows, frames, str(output))
                    summary = cli.stderr().splitlines()[-1]
                    self.assertIn("%d frames written to %s" % (len(frames), output), summary)
                    if source == "bus_0.xls":
                        self.assertIn("rows of 3 frame log files; the set bus_0.xls to bus_2.xls "
                                      "(3 files)", summary)
                    if times is None:
                        continue
                    if source == "bus.raw":  # a raw capture's frames take their decoding time
                        self.assertTimesWithin(times, before, time.time(), str(output))
                    else:  # whole seconds of the capture, on the day its files were written
                        self.assertTimesWithin(times, math.floor(started), ended, str(output))
                    if format_name in ("pcap", "pcapng"):
                        self.assertTshark(output, frames)


# --- stats against the device's log -----------------------------------------------------------------

class StatsCounts(ReadBackTestCase):
    FRAMES = 30000

    def assertStats(self, text, format_name, frames, what):
        figures, totals = parse_stats(text, format_name)
        expected = per_address(frames)
        self.assertEqual(figures, expected, what)
        self.assertEqual(totals, totals_of(expected), what)

    def test_stats_of_a_recording_of_its_raw_capture_and_of_the_port(self):
        """The per-address frames, reads, writes and data bytes, and their totals, as the device
        logged them, in every stats format; for a set, a raw capture and a live port (stopped
        with Ctrl-C once the device has sent everything)."""
        device = self.start_device("mixed", *MAX_RATE, "--count", str(self.FRAMES))
        cli = self.start_cli("record", device.port, self.dir / "bus.xls", "--raw",
                             self.dir / "bus.raw", "--rows", "7000", *MAX_RATE_QUIET)
        frames = self.finish_capture(device, cli, lambda: rows_in_recording(self.dir, "bus", "xls"))
        self.assertGreater(len(per_address(frames)), 2)
        for source in ("bus_0.xls", "bus.raw"):
            for format_name in ("table", "csv", "jsonl"):
                with self.subTest(source=source, format=format_name):
                    stats = self.run_cli("stats", self.dir / source, "--format", format_name,
                                         name="stats-%s-%s" % (source, format_name))
                    self.assertEqual(stats.process.returncode, 0, stats.stderr())
                    self.assertStats(stats.stdout().decode(), format_name, frames, source)

        with self.subTest(source="port"):
            device = self.start_device("mixed", *MAX_RATE, "--count", str(self.FRAMES),
                                       name="live-device")
            stats = self.start_cli("stats", device.port, "--format", "jsonl", *MAX_RATE_QUIET,
                                   name="live-stats")
            wait_until(lambda: device.has_ended() or not device.running(), "the device to finish")
            self.assertEqual(device.wait(), 0, device.stderr())
            time.sleep(0.5)
            self.assertTrue(stats.running(), stats.stderr())
            self.assertEqual(self.stop_cli(stats, signal.SIGINT), 0, stats.stderr())
            sent = device.frames()
            self.assertStats(stats.stdout().decode(), "jsonl", sent, "the port")
            self.assertIn("%s: %d frames" % (device.port, len(sent)), stats.stderr())
            self.assertIn("nothing lost", stats.stderr())


# --- Save sets written as veskar.exe writes them -----------------------------------------------------

class SaveSets(ReadBackTestCase):

    def write_save_set(self, base, frames, times, rows_per_file=SAVE_ROWS_PER_FILE):
        """A Save set: the header at the top of every file, rows_per_file rows each, Seq 1, 2, ...
        across the files; the lines of its rows."""
        lines = ["%d\t%s\t%d\t%s\n" % (seq, times[seq - 1], len(message), data_text(message))
                 for seq, message in frames]
        paths = []
        for number, first in enumerate(range(0, len(lines), rows_per_file)):
            paths.append(self.dir / ("%s_%d.xls" % (base, number)))
            with open(paths[-1], "w", newline="") as file:
                file.write(XLS_HEADER + "".join(lines[first:first + rows_per_file]))
        return paths, lines

    @staticmethod
    def random_frames(count, seed=3):
        generator = random.Random(seed)
        frames = []
        for seq in range(1, count + 1):
            length = 1 + generator.randrange(24 if seq % 7 else 1)
            frames.append((seq, bytes(generator.randrange(256) for _ in range(length))))
        return frames

    def test_a_save_set_converts_back_exactly(self):
        """140000 rows in three files, each with its header, across a midnight: xls gives the very
        rows back under one header; pcap and jsonl carry each row's time on its day (the date
        moving on at midnight), and tshark reads the pcap."""
        frames = self.random_frames(140000)
        # 23:58:00 on, one second every 1000 rows: midnight falls within file 1.
        start = calendar.timegm((2026, 12, 11, 23, 58, 0))
        seconds = [start + index // 1000 for index in range(len(frames))]
        times = [time.strftime("%H:%M:%S", time.gmtime(second)) for second in seconds]
        paths, lines = self.write_save_set("save", frames, times)
        self.assertEqual(len(paths), 3)
        utc = ("env", "TZ=UTC0")

        self.convert(paths[0], "-o", self.dir / "back.xls", name="xls", via=utc)
        self.assertEqual((self.dir / "back.xls").read_text(), XLS_HEADER + "".join(lines))

        for format_name in ("pcap", "jsonl"):
            with self.subTest(format=format_name):
                output = self.dir / ("back." + format_name)
                cli = self.convert(paths[0], "--date", "2026-12-11", "-o", output,
                                   name=format_name, via=utc)
                rows, read_times = read_output(output, format_name)
                self.assertFramesEqual(rows, frames, str(output))
                self.assertEqual(read_times, seconds)
                self.assertIn("the first row's date 2026-12-11 (--date), then 1 midnight passed",
                              cli.stderr())
                if format_name == "pcap":
                    self.assertTshark(output, frames)

    def test_bad_lines_cut_ends_and_missing_files_are_told(self):
        frames = self.random_frames(60)
        paths, lines = self.write_save_set("bus", frames, ["10:00:00"] * 60, rows_per_file=20)
        output = self.dir / "out.xls"

        # bus_1.xls line 17 is the 16th row of the file: frame 36.
        damaged = lines[35].split("\t")
        damaged[2] = str(int(damaged[2]) + 1)
        text = XLS_HEADER + "".join(lines[20:35]) + "\t".join(damaged) + "".join(lines[36:40])
        paths[1].write_text(text)
        cli = self.convert(paths[0], "-o", output, name="bad", expect_exit=1)
        self.assertIn("veskar-cli: %s line 17: Len is %s but Data holds %d byte"
                      % (paths[1], damaged[2], len(frames[35][1])), cli.stderr())
        self.assertIn("35 frames written to %s before it" % output, cli.stderr())
        self.assertEqual(frame_files.read_xls(output), frames[:35])

        cli = self.convert(paths[0], "-o", output, "--skip-bad", name="skip-bad")
        self.assertIn("%s line 17: Len is" % paths[1], cli.stderr())
        self.assertIn("59 rows of 3 frame log files", cli.stderr())
        self.assertIn("1 bad line skipped; 59 frames written", cli.stderr())
        self.assertEqual(frame_files.read_xls(output), frames[:35] + frames[36:])

        # The last file cut short inside its last row.
        paths[1].write_text(XLS_HEADER + "".join(lines[20:40]))
        paths[2].write_text(XLS_HEADER + "".join(lines[40:60])[:-5])
        cli = self.convert(paths[0], "-o", output, name="cut", expect_exit=1)
        self.assertIn("%s line 21: ends the file in part of a line" % paths[2], cli.stderr())
        self.assertEqual(frame_files.read_xls(output), frames[:59])

        # A file missing in the middle: the set ends before it, and what follows is named.
        paths[2].write_text(XLS_HEADER + "".join(lines[40:60]))
        os.remove(paths[1])
        cli = self.convert(paths[0], "-o", output, name="gap")
        self.assertIn("bus_1.xls is missing: the set ends at bus_0.xls (1 file read); bus_2.xls, "
                      "after the gap, is left out", cli.stderr())
        self.assertEqual(frame_files.read_xls(output), frames[:20])
        # Named one by one, the files after the gap are read too.
        self.convert(paths[2], paths[0], "-o", output, name="named")
        self.assertEqual(frame_files.read_xls(output), frames[:20] + frames[40:])

    def test_bad_command_lines_and_outputs(self):
        paths, _ = self.write_save_set("bus", self.random_frames(5), ["10:00:00"] * 5)
        cases = [
            (["convert"], 2, "no INPUT given"),
            (["convert", paths[0], "--date", "2026-02-30"], 2, "--date needs a date"),
            (["stats", paths[0], "--format", "pcap"], 2, "stats --format is table"),
            (["convert", paths[0], "-o", paths[0]], 1, "is one of the inputs"),
            (["convert", self.dir / "none_0.xls"], 1, "cannot open"),
        ]
        for args, status, message in cases:
            with self.subTest(args=" ".join(map(str, args))):
                cli = self.run_cli(*args, name="args-%d" % status)
                self.assertEqual(cli.process.returncode, status, cli.stderr())
                self.assertIn(message, cli.stderr())
        self.assertEqual(paths[0].read_text().count("\n"), 6, "the input was left alone")

        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        cli = self.run_cli("convert", paths[0], "--format", "pcap", stdout=slave, name="terminal")
        self.assertEqual(cli.process.returncode, 2, cli.stderr())
        self.assertIn("pcap is binary", cli.stderr())


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
