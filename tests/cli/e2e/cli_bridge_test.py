#!/usr/bin/env python3
"""veskar-cli and USB-serial bridges, end to end: simdevice plays a bridge that holds the tail of a
packet (--bridge: packets of 62 bytes, a packet that is not full held 16 ms) on a real
pseudo-terminal; the device's frame log tells exactly where the bridge cut each frame. Ordinary
garbage on the line raises no warning. A pseudo-terminal has no low-latency flag and no latency
timer, so it opens as before; the latency timer is read from a sysfs tree the test writes.

    cli_bridge_test.py [unittest arguments, such as a class name]

VESKAR_CLI and VESKAR_SIMDEVICE name the programs (CTest sets them).
"""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import frame_files  # noqa: E402
from frame_files import count_rows, read_rows  # noqa: E402
from pty_programs import PtyTestCase  # noqa: E402

QUIET_MS = 10  # veskar-cli's default quiet time
PACKET = 62  # simdevice's bridge packet, as a full-speed FTDI bridge's
MARKER = 3
NO_COUNTERS_NOTICE = "keeps no line-error counters"
CUT_WARNING = re.compile(
    r"veskar-cli: a frame at \d\d:\d\d:\d\d\.\d{3} \(Seq (\d+)\) may have been cut short by a USB "
    r"bridge holding bytes: bytes without a marker came (\d+) ms after its last ones, past the "
    r"quiet time of 10 ms; give --quiet-ms (\d+), above the bridge's latency timer, or lower the "
    r"timer \(see USB bridges in the manual page or the README\)")
CUTS_IN_SUMMARY = re.compile(r", (\d+) outside any frame, (\d+) frames? possibly cut by a USB "
                             r"bridge; ")
CUTS_IN_STATS = re.compile(r", frames possibly cut by a USB bridge: (\d+), ")


def held_tail(message):
    """How many bytes of a frame sent alone through the bridge come in its held last packet."""
    return (MARKER + len(message)) % PACKET


def cut_by_the_bridge(message):
    """The frame as a receiver whose quiet time is shorter than the hold cuts it: the bytes of its
    full packets, less the marker."""
    return message[:len(message) - held_tail(message)]


class BridgeTestCase(PtyTestCase):

    def capture(self, device_args, cli_args=(), name="run", via=()):
        """monitor on a device run to its end, into xls, stopped once it has every frame; the rows,
        the device's frames and veskar-cli's standard error as lines."""
        device = self.start_device(*device_args, name=name + "-device")
        output = self.dir / (name + ".xls")
        cli = self.start_cli("monitor", device.port, "-o", output, *cli_args, name=name + "-cli",
                             via=via)
        frames = self.finish_capture(device, cli, lambda: count_rows(output, "xls"))
        return read_rows(output, "xls"), frames, cli.stderr().splitlines(), device

    def assertNoCutTold(self, lines):
        self.assertFalse([line for line in lines if "cut" in line], "\n".join(lines))


class BridgeCuts(BridgeTestCase):
    LONG_FRAMES = ("long-then-quiet", "--bridge", "--count", "6")  # 64 and 200 data bytes, in turn

    def test_the_default_quiet_time_cuts_and_says_so(self):
        """Frames of Len 65 and 201, each followed by silence: the bridge sends their full packets at
        once and the rest 16 ms later, past the quiet time of 10 ms. So each row holds the bytes of
        the full packets (Len 59 and 183), its last 6 or 18 bytes belong to no frame, one warning
        names the first frame cut, and the summary and --stats count them. (A machine that holds
        up the reader past the hold may see a frame whole, and one that holds up the device may
        send a tail later than veskar-cli still counts it: so the test asks for at least one cut,
        and every one that is counted cut.)"""
        rows, frames, lines, _ = self.capture(self.LONG_FRAMES, ["--stats"])
        self.assertEqual([len(message) for _, message in frames], [65, 201] * 3)
        self.assertEqual([seq for seq, _ in rows], [seq for seq, _ in frames])
        cut = []
        for (seq, row), (_, sent) in zip(rows, frames):
            if row != sent:
                self.assertEqual(row.hex(" "), cut_by_the_bridge(sent).hex(" "),
                                 "row %d is not the frame cut at the bridge's packet" % seq)
                cut.append((seq, held_tail(sent)))
        self.assertTrue(cut, "no frame was cut: %s" % "\n".join(lines))

        warnings = [CUT_WARNING.fullmatch(line) for line in lines if "cut short" in line]
        self.assertEqual(len(warnings), 1, "\n".join(lines))
        self.assertIsNotNone(warnings[0], "\n".join(lines))
        seq, gap_ms, quiet_ms = (int(group) for group in warnings[0].groups())
        self.assertIn(seq, [seq for seq, _ in cut])
        self.assertGreaterEqual(gap_ms, 10)
        self.assertGreater(quiet_ms, gap_ms)

        summary = CUTS_IN_SUMMARY.search(lines[-1])
        self.assertIsNotNone(summary, lines[-1])
        outside, counted = (int(group) for group in summary.groups())
        self.assertEqual(outside, sum(tail for _, tail in cut), "the held tails are in no frame")
        self.assertGreaterEqual(counted, 1)
        self.assertLessEqual(counted, len(cut))
        stats = [CUTS_IN_STATS.search(line) for line in lines if line.startswith("bytes received")]
        self.assertEqual([int(match.group(1)) for match in stats if match], [counted],
                         "\n".join(lines))

    def test_a_quiet_time_above_the_hold_keeps_every_frame_whole(self):
        rows, frames, lines, _ = self.capture(self.LONG_FRAMES, ["--quiet-ms", "80"])
        self.assertFramesEqual(rows, frames)
        self.assertNoCutTold(lines)
        self.assertIn(", 0 outside any frame; ", lines[-1])


class OrdinaryGarbage(BridgeTestCase):

    def test_garbage_and_stray_bytes_raise_no_warning(self):
        """Stretches without a marker after silence (garbage), and stray bytes before the first
        marker (stray): bytes outside any frame, but no frame cut, and no word of one."""
        for scenario, duration in (("garbage", "3"), ("stray", "2")):
            with self.subTest(scenario=scenario):
                rows, frames, lines, device = self.capture([scenario, "--duration", duration],
                                                           name=scenario)
                # A busy machine may hold the device itself up inside a frame for a quiet time:
                # the line was then quiet there, the frame rightly ends, and its tail looks like
                # a bridge's. The device's log says where; a cut anywhere else is wrong.
                cuts = frame_files.frame_log_cuts(device.log_path, QUIET_MS)
                self.assertFramesEqual(rows, frames, cuts=cuts)
                if not cuts:
                    self.assertNoCutTold(lines)
                self.assertRegex(lines[-1], r", [1-9]\d* outside any frame[;,] ")


class LowLatencyPorts(BridgeTestCase):

    def test_a_pseudo_terminal_opens_as_before(self):
        """No low-latency flag and no latency timer: nothing said about them, and every frame."""
        rows, frames, lines, _ = self.capture(["worked-example"])
        self.assertFramesEqual(rows, frames)
        self.assertEqual(len(lines), 2, "\n".join(lines))
        self.assertIn(NO_COUNTERS_NOTICE, lines[0])

    def test_the_latency_timer_in_sysfs_is_named_when_above_the_quiet_time(self):
        """The device's link is followed to its pseudo-terminal, whose name finds the latency_timer
        of a sysfs tree written here, as /dev/serial/by-id/... finds ttyUSB0's."""
        cases = [("16", [], True), ("16", ["--quiet-ms", "30"], False), ("1", [], False)]
        for number, (timer, cli_args, named) in enumerate(cases):
            with self.subTest(timer=timer, options=" ".join(cli_args)):
                name = "timer-%d" % number
                sysfs = self.dir / (name + "-sys")
                device = self.start_device("worked-example", name=name + "-device")
                tty = os.path.basename(os.path.realpath(device.port))
                attribute = sysfs / "bus" / "usb-serial" / "devices" / tty / "latency_timer"
                attribute.parent.mkdir(parents=True)
                attribute.write_text(timer + "\n")
                output = self.dir / (name + ".xls")
                cli = self.start_cli("monitor", device.port, "-o", output, *cli_args,
                                     name=name + "-cli",
                                     via=["env", "VESKAR_SYSFS_ROOT=%s" % sysfs])
                frames = self.finish_capture(device, cli, lambda: count_rows(output, "xls"))
                self.assertFramesEqual(read_rows(output, "xls"), frames)
                notice = ("veskar-cli: %s: its USB bridge holds bytes up to 16 ms (its latency "
                          "timer), longer than the quiet time of 10 ms, so a frame followed by "
                          "silence may be cut; give --quiet-ms 30, or lower the timer with: echo 1 "
                          "| sudo tee %s" % (device.port, attribute))
                lines = cli.stderr().splitlines()
                self.assertEqual(notice in lines, named, "\n".join(lines))
                self.assertEqual(len(lines), 3 if named else 2, "\n".join(lines))


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
