#!/usr/bin/env python3
"""veskar-extcap end to end: the real program in a personal extcap folder of Debian's tshark,
capturing simdevice through a real pseudo-terminal; and the program alone on a fifo, stopped by a
signal or by its reader going away.

    extcap_test.py [unittest arguments, such as a class name]

VESKAR_EXTCAP and VESKAR_SIMDEVICE name the programs (CTest sets them).
"""
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import frame_files  # noqa: E402
from cli_decode_test import BOARD_MAP, PAIR_MS, decoded_notes  # noqa: E402
from pty_programs import BUILD_DIR, Process, PtyTestCase, end_process, wait_until  # noqa: E402

VESKAR_EXTCAP = os.environ.get("VESKAR_EXTCAP", str(BUILD_DIR / "cli" / "extcap" / "veskar-extcap"))
TSHARK = shutil.which("tshark")
# A capture ends within a second of being told to (a tick, then the last write); more on a slow,
# loaded machine running the sanitizers would still be a fault worth seeing.
STOP_SECONDS = 1.0


def tshark_fields(path, *fields, filter=None):
    """One tuple of `fields` per packet of a capture file (those `filter` shows)."""
    arguments = [arg for field in fields for arg in ("-e", field)]
    if filter is not None:
        arguments += ["-Y", filter]
    result = subprocess.run([TSHARK, "-r", str(path), "-T", "fields", *arguments],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return [tuple(line.split("\t")) for line in result.stdout.splitlines()]


class ExtcapTestCase(PtyTestCase):
    """A personal Wireshark configuration folder whose extcap folder holds veskar-extcap: the
    folder tshark searches as root too (WIRESHARK_EXTCAP_DIR is ignored there)."""

    def setUp(self):
        if TSHARK is None:
            raise unittest.SkipTest("tshark is not installed")
        super().setUp()
        config = self.dir / "wireshark"
        (config / "extcap").mkdir(parents=True)
        shutil.copy(VESKAR_EXTCAP, config / "extcap" / "veskar-extcap")
        self.env = dict(os.environ, WIRESHARK_CONFIG_DIR=str(config))

    def tshark(self, *args, timeout=120):
        """tshark run to its end: (exit status, standard output, standard error, seconds)."""
        started = time.monotonic()
        result = subprocess.run([TSHARK, *args], capture_output=True, text=True, env=self.env,
                                timeout=timeout)
        return result.returncode, result.stdout, result.stderr, time.monotonic() - started

    def capture(self, device, count, *args):
        """tshark -i veskar on the device's port until it has `count` packets; the file."""
        output = self.dir / "capture.pcapng"
        status, _, errors, _ = self.tshark("-i", "veskar", "-o",
                                           "extcap.veskar.port:%s" % device.port, "-c", str(count),
                                           "-w", str(output), *args)
        self.assertEqual(status, 0, errors)
        return output


class InTshark(ExtcapTestCase):

    def test_tshark_lists_the_interface(self):
        status, out, errors, _ = self.tshark("-D")
        self.assertEqual(status, 0, errors)
        self.assertRegex(out,
                         r"\d+\. veskar \(Veskar I2C monitor \(the port set in its options\)\)")

    def test_every_frame_once_and_in_order(self):
        """Frames at the line rate into tshark until it has them all (then it stops us with
        SIGTERM): the device's log, packet for packet, on an interface named after the port."""
        device = self.start_device("mixed", "--count", "1500")
        output = self.capture(device, 1500)
        wait_until(lambda: device.has_ended() or not device.running(), "the device to finish")
        messages, _, details = frame_files.read_pcapng(output)
        self.assertFramesEqual(list(enumerate(messages, 1)), device.frames(), str(output))
        self.assertEqual(details["interface"], str(device.port))
        self.assertTrue(details["application"].startswith("veskar-extcap "), details)

    def test_the_capture_filter_and_the_options(self):
        """-f "50 write" and the option --direction: only what they let through, in order."""
        cases = [
            # (tshark's arguments, which frames pass)
            (["-f", "50 write"], lambda m: m[0] == 0xA0),
            (["-f", "48", "-o", "extcap.veskar.direction:read"], lambda m: m[0] == 0x91),
            (["-o", "extcap.veskar.addr:50", "-o", "extcap.veskar.minlen:3"],
             lambda m: m[0] >> 1 == 0x50 and len(m) >= 3),
        ]
        for number, (args, passes) in enumerate(cases):
            with self.subTest(args=" ".join(args)):
                device = self.start_device("realistic", "--count", "120", name="device%d" % number)
                output = self.dir / ("filtered%d.pcapng" % number)
                tshark = subprocess.Popen(
                    [TSHARK, "-i", "veskar", "-o", "extcap.veskar.port:%s" % device.port,
                     "-w", str(output), *args],
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.env)
                self.addCleanup(end_process, tshark)
                wait_until(device.has_ended, "the device to finish")
                time.sleep(0.5)  # the last frame's quiet tick, and the write
                tshark.send_signal(signal.SIGINT)
                _, errors = tshark.communicate(timeout=60)
                messages, _, _ = frame_files.read_pcapng(output)
                wanted = [message for _, message in device.frames() if passes(message)]
                self.assertGreater(len(wanted), 0)
                self.assertEqual(messages, wanted, errors.decode())

    def test_decoded_comments_are_the_devices_own_notes(self):
        """The board with decoding on and its map: each packet's comment is what the device
        notes the frame means, PEC errors included, and Wireshark filters on it."""
        device = self.start_device("board", "--duration", "1")
        output = self.dir / "decoded.pcapng"
        tshark = subprocess.Popen(
            [TSHARK, "-i", "veskar", "-o", "extcap.veskar.port:%s" % device.port,
             "-o", "extcap.veskar.decode:TRUE", "-o", "extcap.veskar.devices:%s" % BOARD_MAP,
             "-o", "extcap.veskar.pairms:%s" % PAIR_MS,
             "-w", str(output)],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.env)
        self.addCleanup(end_process, tshark)
        wait_until(device.has_ended, "the device to finish")
        time.sleep(0.5)  # the last frame's quiet tick, and the write
        tshark.send_signal(signal.SIGINT)
        _, errors = tshark.communicate(timeout=60)
        messages, _, details = frame_files.read_pcapng(output)
        self.assertFramesEqual(list(enumerate(messages, 1)), device.frames(), errors.decode())
        notes = decoded_notes(device.log_path)
        self.assertEqual(details["comments"], [notes[seq] for seq in range(1, len(messages) + 1)])
        bad_pec = [(number,) for number, comment in enumerate(details["comments"], 1)
                   if "PEC bad" in comment]
        self.assertGreater(len(bad_pec), 0)
        self.assertEqual([(int(number),) for number, in tshark_fields(
            output, "frame.number", filter='frame.comment contains "PEC bad"')], bad_pec)

    def test_errors_before_the_capture_are_shown_at_once(self):
        """A missing port, no port at all, a bad filter, a bad option: tshark shows our one
        sentence as its "Error by extcap pipe" and ends, instead of waiting for packets."""
        cases = [
            (["-o", "extcap.veskar.port:/dev/veskar-missing"],
             "cannot open /dev/veskar-missing: no such port (is the device plugged in?"),
            ([], "no port set: choose the monitoring device's port"),
            (["-o", "extcap.veskar.port:/dev/null", "-f", "5z write"],
             "capture filter: \"5z\" is not a hexadecimal address"),
            (["-o", "extcap.veskar.port:/dev/null", "-o", "extcap.veskar.quietms:0"],
             "--quiet-ms"),
            (["-o", "extcap.veskar.port:/dev/null", "-o", "extcap.veskar.device:24=pmbux"],
             "there is no device type \"pmbux\""),
        ]
        for args, sentence in cases:
            with self.subTest(args=" ".join(args)):
                status, _, errors, seconds = self.tshark("-i", "veskar", *args,
                                                         "-a", "duration:60", timeout=60)
                self.assertIn("Error by extcap pipe: veskar-extcap: ", errors)
                self.assertIn(sentence, errors)
                # tshark itself takes about a second to start; without the pipe opened and
                # closed it would wait the whole minute.
                self.assertLess(seconds, 10, errors)


class Stopping(ExtcapTestCase):
    """veskar-extcap alone, as Wireshark starts it, on a fifo that the test reads."""

    def start_capture(self, device):
        fifo = self.dir / "fifo"
        os.mkfifo(fifo)
        extcap = Process([VESKAR_EXTCAP, "--capture", "--extcap-interface", "veskar", "--fifo",
                          fifo, "--port", device.port], self.dir, "extcap")
        self.addCleanup(extcap.end)
        reader = os.open(fifo, os.O_RDONLY)
        return extcap, reader

    def read_until(self, reader, condition):
        """Reads the fifo (in a thread) until `condition(data)` holds; the data so far, and the
        thread that goes on reading to the end."""
        data, lock = bytearray(), threading.Lock()

        def drain():
            while True:
                chunk = os.read(reader, 1 << 16)
                if not chunk:
                    return
                with lock:
                    data.extend(chunk)

        thread = threading.Thread(target=drain, daemon=True)
        thread.start()
        wait_until(lambda: condition(bytes(data)), "the capture's packets")
        return data, thread

    def packets_in(self, data):
        path = self.dir / "so-far.pcapng"
        path.write_bytes(bytes(data))
        return frame_files.count_rows(path, "pcapng")

    def assertEndsWithin(self, extcap, seconds, what):
        started = time.monotonic()
        wait_until(lambda: not extcap.running(), what, timeout=30)
        took = time.monotonic() - started
        self.assertLess(took, seconds, "%s took %.2f s" % (what, took))
        self.assertEqual(extcap.stderr(), "")

    def test_a_signal_ends_it_with_everything_written(self):
        """SIGTERM (Wireshark's stop) and SIGINT in the middle of traffic: ended within a second,
        exit 0, the frames received so far in the pipe, whole."""
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                device = self.start_device("mixed", "--duration", "30", name=signal_number.name)
                extcap, reader = self.start_capture(device)
                data, thread = self.read_until(reader, lambda d: self.packets_in(d) >= 200)
                extcap.send(signal_number)
                self.assertEndsWithin(extcap, STOP_SECONDS, "the end after " + signal_number.name)
                self.assertEqual(extcap.wait(), 0)
                thread.join(10)
                os.close(reader)
                path = self.dir / ("%s.pcapng" % signal_number.name)
                path.write_bytes(bytes(data))
                messages, _, _ = frame_files.read_pcapng(path)
                device.end()
                self.assertPrefixOfLog(list(enumerate(messages, 1)), device.frames(), str(path))
                (self.dir / "fifo").unlink()

    def test_a_reader_that_goes_away_ends_it(self):
        """The reader closes the pipe while frames come (the next write fails with EPIPE) or
        while the line is idle (the pipe polls as an error): ended within a second, exit 0."""
        for busy in (True, False):
            with self.subTest(busy=busy):
                args = ["--duration", "30"] if busy else ["--count", "10"]
                device = self.start_device("mixed", *args, name="busy" if busy else "idle")
                extcap, reader = self.start_capture(device)
                data = b""
                while self.packets_in(data) < 10:
                    data += os.read(reader, 1 << 16)
                if not busy:
                    wait_until(device.has_ended, "the device to finish")
                    time.sleep(0.3)  # the line idle
                os.close(reader)
                self.assertEndsWithin(extcap, STOP_SECONDS, "the end after the reader left")
                self.assertEqual(extcap.wait(), 0)
                (self.dir / "fifo").unlink()


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A class whose every test was skipped shows as skipped in CTest (SKIP_RETURN_CODE 77).
    sys.exit(77 if result.testsRun and len(result.skipped) == result.testsRun else 0)
