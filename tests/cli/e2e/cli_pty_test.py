#!/usr/bin/env python3
"""veskar-cli end to end: the real program reading simdevice through real pseudo-terminals, its
files read back (and by tshark), the device's frame log as the truth.

    cli_pty_test.py [unittest arguments, such as a class name]

VESKAR_CLI and VESKAR_SIMDEVICE name the programs (CTest sets them).
"""
import concurrent.futures
import fcntl
import grp
import os
import pathlib
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import frame_files  # noqa: E402
from frame_files import count_rows, read_rows  # noqa: E402
from pty_programs import (  # noqa: E402
    SIMDEVICE, VESKAR_CLI, PtyTestCase, end_process, wait_until)

FORMATS = ("xls", "csv", "jsonl", "pcap", "pcapng")
CAPINFOS = shutil.which("capinfos")
WORKED_EXAMPLE = bytes.fromhex("78 48 44 52 A0 01 02 48 44 52 A1 05")
WORKED_EXAMPLE_FRAMES = [(1, bytes.fromhex("A0 01 02")), (2, bytes.fromhex("A1 05"))]
TSHARK = shutil.which("tshark")
NO_COUNTERS_NOTICE = "keeps no line-error counters"

# At --rate max the device writes whatever the port takes, so with the pseudo-terminal full a
# write can end inside a frame; on a busy machine the device may then not run again for more than
# a tick, and the receiver rightly sees a quiet line there. A real line never pauses inside a
# frame: captures at max rate use a quiet time far above such pauses. The quiet rule itself is
# tested at the line rate.
MAX_RATE = ("--rate", "max")
MAX_RATE_QUIET = ("--quiet-ms", "250")
QUIET_MS = 10  # veskar-cli's quiet time, unless told


# --- reference runs -----------------------------------------------------------------------------
#
# A device that is killed, or whose reader stops early, may not have logged the last bytes it
# wrote. Its traffic is the same for the same scenario and seed whatever the rate, so a complete
# run read by the test itself gives the frames (and the bytes) such captures are checked against.

_reference_dir = None
_references = {}


def read_pty_to_end(port, timeout=60):
    """Everything a pseudo-terminal carries until its device closes it."""
    fd = os.open(port, os.O_RDONLY | os.O_NOCTTY)
    chunks, deadline = [], time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            try:
                chunk = os.read(fd, 1 << 16)
            except OSError:  # EIO: the device closed its end
                break
            if not chunk:
                break
            chunks.append(chunk)
    finally:
        os.close(fd)
    return b"".join(chunks)


def reference_run(scenario, count):
    """(the bytes, the frames) of the first `count` frames of `scenario` with seed 1."""
    global _reference_dir
    key = (scenario, count)
    if key not in _references:
        if _reference_dir is None:
            _reference_dir = tempfile.TemporaryDirectory(prefix="veskar-cli-e2e-reference-")
        workdir = pathlib.Path(_reference_dir.name)
        port, log = workdir / ("%s-%d.pty" % key), workdir / ("%s-%d.log" % key)
        # The device closes its end once the far end's queue has stayed empty a moment, and
        # closing discards what is still on its way there: on a busy machine the kernel may
        # hand the last bytes on later than that. A run that did not read every byte sent is
        # made again.
        for _ in range(3):
            stream, errors = reference_stream(port, log, scenario, count)
            if len(stream) == bytes_sent(errors):
                break
        assert len(stream) == bytes_sent(errors), "%d bytes read; %s" % (len(stream), errors)
        _references[key] = (stream, frame_files.read_frame_log(log))
    return _references[key]


def reference_stream(port, log, scenario, count):
    """The bytes read from a run of the device to its end, and its standard error."""
    device = subprocess.Popen(
        [SIMDEVICE, "--link", port, "--log", log, "--scenario", scenario, "--rate", "max",
         "--count", str(count), "--quiet-end", "0"],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        wait_until(port.is_symlink, "simdevice to link its pseudo-terminal")
        stream = read_pty_to_end(port)
        _, errors = device.communicate(timeout=60)
    finally:
        end_process(device)
    assert device.returncode == 0, errors.decode()
    return stream, errors.decode()


def bytes_sent(device_errors):
    """The bytes the device's closing summary says it sent."""
    match = re.search(r"sent \d+ frames \(\d+ shown\), (\d+) bytes", device_errors)
    assert match, device_errors
    return int(match.group(1))


def tearDownModule():
    if _reference_dir is not None:
        _reference_dir.cleanup()


# --- what the tests share -----------------------------------------------------------------------

def recording_files(directory, base, extension):
    """The numbered files of a recording, by number: {n: path of base_n.extension}."""
    pattern = re.compile(re.escape(base) + r"_(\d+)\." + re.escape(extension))
    return {int(match.group(1)): directory / name for name in os.listdir(directory)
            for match in [pattern.fullmatch(name)] if match}


def recording_rows(files, format_name):
    """The rows of a recording's files, in file order, each checked for its header."""
    rows = []
    for number in sorted(files):
        rows += read_rows(files[number], format_name, first_file=number == 0)
    return rows


def rows_in_recording(directory, base, format_name):
    files = recording_files(directory, base, format_name)
    return sum(count_rows(path, format_name, first_file=number == 0)
               for number, path in files.items())


class CaptureTestCase(PtyTestCase):

    def capture(self, scenario, format_name, device_args, cli_args=(), to_stdout=False,
                name="run"):
        """monitor on a device run to its end, stopped with Ctrl-C once it has every frame; the
        rows read back and the device's frames. The times of jsonl and pcap are checked too."""
        device = self.start_device(scenario, *device_args, name=name + "-device")
        output = self.dir / ("%s.%s" % (name, format_name))
        args = ["monitor", device.port, "--format", format_name, *cli_args]
        cli = self.start_cli(*args, *([] if to_stdout else ["-o", output]), name=name + "-cli")
        if to_stdout:
            output = cli.stdout_path
        started = time.time()
        frames = self.finish_capture(device, cli, lambda: count_rows(output, format_name))
        rows, times = frame_files.read_output(output, format_name)
        if times is not None:
            self.assertTimesWithin(times, started, time.time(), str(output))
        return rows, frames

    def assertTimesWithin(self, times, first, last, what):
        """Frame times run forward and lie within the capture (a second of slack each side)."""
        self.assertEqual(times, sorted(times), what + ": frame times go backwards")
        if times:
            self.assertGreaterEqual(times[0], first - 1, what + ": first frame time")
            self.assertLessEqual(times[-1], last + 1, what + ": last frame time")

    def assertOneLineError(self, cli, *fragments):
        """A failure told in one line on standard error that holds every fragment; nothing on
        standard output."""
        lines = cli.stderr().splitlines()
        self.assertEqual(len(lines), 1, "expected one line on standard error:\n" + cli.stderr())
        self.assertTrue(lines[0].startswith("veskar-cli: "), lines[0])
        for fragment in fragments:
            self.assertIn(fragment, lines[0])
        self.assertEqual(cli.stdout(), b"")

    def assertTsharkReads(self, pcap_files, frames):
        """tshark reads each file, and the packets of all of them are the frames, in order."""
        packets = []
        for path in pcap_files:
            packets += frame_files.tshark_messages(TSHARK, path)
        self.assertEqual(len(packets), len(frames), "packets tshark read")
        expected = [frame_files.tshark_view_of(message) for _, message in frames]
        for number, (packet, sent) in enumerate(zip(packets, expected), 1):
            if packet != sent:
                self.fail("tshark's packet %d is %r; the device sent %r" % (number, packet, sent))

    def assertSummary(self, cli, port, rows_written):
        """The closing paragraph: the last line on standard error, naming the port, with the
        count of rows that went into the files."""
        summary = cli.stderr().splitlines()[-1]
        self.assertTrue(summary.startswith("veskar-cli: %s: " % port), summary)
        self.assertRegex(summary, r"; %d rows? written to " % rows_written)
        self.assertTrue(summary.endswith("."), summary)


# --- every frame once and in order, in every format ---------------------------------------------

class EveryFrameInEveryFormat(CaptureTestCase):

    def test_max_rate(self):
        """Hundreds of thousands of frames as fast as the pseudo-terminal takes them: nothing lost,
        nothing twice, every byte right, in every format."""
        for scenario, count in (("smallest", 300000), ("mixed", 100000)):
            for format_name in FORMATS:
                with self.subTest(scenario=scenario, format=format_name):
                    rows, frames = self.capture(
                        scenario, format_name, [*MAX_RATE, "--count", str(count)], MAX_RATE_QUIET,
                        name="%s-%s" % (scenario, format_name))
                    self.assertGreaterEqual(len(frames), count)
                    self.assertFramesEqual(rows, frames)

    def test_line_rate_with_quiet_gaps(self):
        """A board's traffic and bursts at 230400 baud, to standard output: every frame as sent,
        the last one before each quiet time out on the quiet tick."""
        runs = [(scenario, format_name) for scenario in ("realistic", "bursts")
                for format_name in FORMATS]
        # Eight light captures side by side: each spends its time waiting for the line.
        with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
            futures = {run: pool.submit(self.capture, run[0], run[1], ["--duration", "1.5"],
                                        to_stdout=True, name="%s-%s" % run) for run in runs}
        for (scenario, format_name), future in futures.items():
            with self.subTest(scenario=scenario, format=format_name):
                rows, frames = future.result()
                self.assertGreater(len(frames), 20)
                self.assertFramesEqual(rows, frames)

    def test_worked_example(self):
        """78 48 44 52 A0 01 02 48 44, 5 ms, 52 A1 05: the short pause is no quiet tick, so the
        marker split across it still opens the second frame."""
        for format_name in FORMATS:
            with self.subTest(format=format_name):
                # A busy machine may hold the device up in the 5 ms pause for a quiet time: the
                # line then plays no worked example, and the run is made again.
                for attempt in range(3):
                    name = "%s-%d" % (format_name, attempt)
                    rows, frames = self.capture("worked-example", format_name, [],
                                                to_stdout=True, name=name)
                    log = self.dir / (name + "-device.log")
                    if not frame_files.frame_log_pauses(log, QUIET_MS):
                        break
                self.assertEqual(frames, WORKED_EXAMPLE_FRAMES)
                self.assertFramesEqual(rows, WORKED_EXAMPLE_FRAMES)

    def test_a_capture_held_up_cuts_no_frame(self):
        """Frames of thousands of bytes at the line rate, and after quiet times stretches without
        a marker that must not join the frame before them. veskar-cli is stopped for 40 ms at a
        time, as a busy machine holds it up: the bytes wait in the port and the line was never
        quiet there, so no frame may be cut where the capture was held up."""
        device = self.start_device("garbage", "--duration", "3")
        output = self.dir / "held-up.xls"
        cli = self.start_cli("monitor", device.port, "-o", output)
        wait_until(lambda: count_rows(output, "xls") > 0, "the first frame")
        while device.running() and not device.has_ended():
            cli.send(signal.SIGSTOP)
            time.sleep(0.04)
            cli.send(signal.SIGCONT)
            time.sleep(0.06)
        frames = self.finish_capture(device, cli, lambda: count_rows(output, "xls"))
        self.assertGreater(max(len(message) for _, message in frames), 5000)
        # The busy machine may hold up the device too, inside a frame: then the line itself was
        # quiet, and the frame rightly ends there. The device's log says where it paused; a cut
        # anywhere else is wrong.
        self.assertFramesEqual(read_rows(output, "xls"), frames,
                               cuts=frame_files.frame_log_cuts(device.log_path, QUIET_MS))


# --- pcap files in tshark -----------------------------------------------------------------------

@unittest.skipUnless(TSHARK, "tshark is not installed (scripts/setup.sh installs it)")
class PcapInTshark(CaptureTestCase):

    def test_tshark_reads_every_frame(self):
        """Random frames, and frames split by "HDR" in their data (down to the address byte
        alone), as tshark dissects them: address, read flag, the bytes."""
        for scenario, count in (("mixed", 50000), ("hdr-in-data", 5000)):
            with self.subTest(scenario=scenario):
                name = scenario + "-tshark"
                _, frames = self.capture(scenario, "pcap", [*MAX_RATE, "--count", str(count)],
                                         MAX_RATE_QUIET, name=name)
                self.assertTsharkReads([self.dir / (name + ".pcap")], frames)

    def test_rotating_pcap_files_each_open_in_tshark(self):
        """record --format pcap --rows N: every file starts with its own header and opens alone."""
        device = self.start_device("smallest", *MAX_RATE, "--count", "4500")
        cli = self.start_cli("record", device.port, self.dir / "ring.pcap", "--format", "pcap",
                             "--rows", "1000", *MAX_RATE_QUIET)
        frames = self.finish_capture(device, cli,
                                     lambda: rows_in_recording(self.dir, "ring", "pcap"))
        files = recording_files(self.dir, "ring", "pcap")
        self.assertEqual(sorted(files), [0, 1, 2, 3, 4])
        self.assertTsharkReads([files[n] for n in sorted(files)], frames)


class PcapngInTshark(CaptureTestCase):
    """pcapng as Wireshark's own tools read it: tshark live on a pipe, and capinfos."""

    def setUp(self):
        if TSHARK is None or CAPINFOS is None:
            raise unittest.SkipTest("tshark and capinfos are not installed")
        super().setUp()

    def capinfos(self, path):
        result = subprocess.run([CAPINFOS, str(path)], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def assertNamesVeskarAndThePort(self, path, port):
        """The section names the program and its version, the interface the port."""
        info = self.capinfos(path)
        self.assertRegex(info, r"Capture application: veskar-cli \d+(\.\d+)+\n")
        self.assertIn("Name = %s\n" % port, info)
        self.assertIn("Description = Veskar I2C monitor on %s\n" % port, info)
        self.assertIn("Time precision = microseconds (6)", info)
        self.assertIn("Number of interfaces in file: 1", info)

    def test_a_stream_into_tshark_reading_its_pipe(self):
        """monitor --format pcapng | tshark -i -: tshark takes the stream live, packet by packet
        as they come (it ends with the stream), and keeps the interface's name."""
        device = self.start_device("mixed", *MAX_RATE, "--count", "3000")
        reader, writer = os.pipe()
        cli = self.start_cli("monitor", device.port, "--format", "pcapng", *MAX_RATE_QUIET,
                             stdout=writer)
        os.close(writer)
        capture = self.dir / "live.pcapng"
        with open(self.dir / "tshark.stderr", "wb") as errors:
            tshark = subprocess.Popen([TSHARK, "-i", "-", "-w", str(capture)], stdin=reader,
                                      stdout=subprocess.DEVNULL, stderr=errors)
        os.close(reader)
        self.addCleanup(end_process, tshark)
        frames = self.finish_capture(device, cli, lambda: 3000 if device.has_ended() else 0)
        tshark.wait(60)
        self.assertTsharkReads([capture], frames)
        fields = subprocess.run([TSHARK, "-r", str(capture), "-c", "1", "-T", "fields", "-e",
                                 "frame.interface_name", "-e", "frame.interface_description"],
                                capture_output=True, text=True, timeout=60).stdout
        self.assertEqual(fields, "%s\tVeskar I2C monitor on %s\n" % (device.port, device.port))

    def test_rotating_pcapng_files_each_a_whole_section(self):
        """record ring.pcapng --rows N: ring_0.pcapng, ... each with its own section and
        interface; together the frames in order."""
        device = self.start_device("smallest", *MAX_RATE, "--count", "2500")
        cli = self.start_cli("record", device.port, self.dir / "ring.pcapng", "--rows", "1000",
                             *MAX_RATE_QUIET)
        frames = self.finish_capture(device, cli,
                                     lambda: rows_in_recording(self.dir, "ring", "pcapng"))
        files = recording_files(self.dir, "ring", "pcapng")
        self.assertEqual(sorted(files), [0, 1, 2])
        self.assertTsharkReads([files[n] for n in sorted(files)], frames)
        for number in sorted(files):
            self.assertNamesVeskarAndThePort(files[number], device.port)
            _, _, details = frame_files.read_pcapng(files[number])
            self.assertEqual(set(details["comments"]), {None}, "comments without decoding")


# --- record: rotation and the ring of files -----------------------------------------------------

class RecordRotation(CaptureTestCase):
    FRAMES = 5000
    CASES = [
        # (options, the file numbers left, rows per file)
        (["--rows", "1000"], [0, 1, 2, 3, 4], 1000),
        (["--rows", "999"], [0, 1, 2, 3, 4, 5], 999),  # the last file holds the 5 left over
        (["--rows", "1000", "--files", "2"], [3, 4], 1000),  # a ring: only the newest two
    ]

    def test_rotation(self):
        """BASE.xls gives BASE_0.xls, BASE_1.xls, ... of N rows each; the header line only at the
        top of file 0; Seq runs on across the files; --files keeps only the newest."""
        for options, numbers, rows_per_file in self.CASES:
            with self.subTest(options=" ".join(options)):
                workdir = self.dir / ("rows-" + "-".join(options[1::2]))
                workdir.mkdir()
                device = self.start_device("smallest", *MAX_RATE, "--count", str(self.FRAMES),
                                           name=workdir.name)
                cli = self.start_cli("record", device.port, workdir / "bus.xls", *options,
                                     *MAX_RATE_QUIET, name=workdir.name + "-cli")
                frames = self.finish_capture(
                    device, cli, lambda: rows_in_recording(workdir, "bus", "xls"),
                    lambda frames: len(frames) - numbers[0] * rows_per_file)

                files = recording_files(workdir, "bus", "xls")
                self.assertEqual(sorted(files), numbers)
                self.assertEqual(sorted(os.listdir(workdir)), ["bus_%d.xls" % n for n in numbers])
                for number in numbers:
                    rows = read_rows(files[number], "xls", first_file=number == 0)
                    first = number * rows_per_file
                    self.assertEqual(len(rows), min(rows_per_file, len(frames) - first))
                    self.assertFramesEqual(rows, frames[first:first + len(rows)],
                                           "bus_%d.xls" % number)
                self.assertSummary(cli, device.port, len(frames))


# --- stopping with a signal ---------------------------------------------------------------------

class StopSignals(CaptureTestCase):

    def test_a_signal_mid_capture_ends_cleanly(self):
        """Ctrl-C or SIGTERM while the device still sends: whole lines only, the frames so far in
        order, the summary, exit 0."""
        for signal_number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signal_number.name):
                workdir = self.dir / signal_number.name
                workdir.mkdir()
                device = self.start_device("mixed", "--duration", "60", name=signal_number.name)
                cli = self.start_cli("record", device.port, workdir / "bus.xls", "--rows", "300",
                                     name=signal_number.name + "-cli")
                wait_until(lambda: rows_in_recording(workdir, "bus", "xls") >= 700,
                           "700 rows in the recording")
                self.assertEqual(self.stop_cli(cli, signal_number), 0, cli.stderr())
                device.end()

                files = recording_files(workdir, "bus", "xls")
                rows = recording_rows(files, "xls")
                self.assertPrefixOfLog(rows, device.frames())
                lines = cli.stderr().splitlines()
                self.assertEqual(len(lines), 2, cli.stderr())
                self.assertIn(NO_COUNTERS_NOTICE, lines[0])
                self.assertSummary(cli, device.port, len(rows))
                self.assertIn("%s to %s (%d files)" % (files[0], files[len(files) - 1], len(files)),
                              lines[1])


# --- failures while capturing -------------------------------------------------------------------

class PortVanishes(CaptureTestCase):

    def test_device_killed_mid_capture(self):
        """The pseudo-terminal closes under a recording: exit 1, one line naming the port, when,
        and what was saved; the files end in whole lines and hold the frames sent so far."""
        _, reference = reference_run("mixed", 20000)
        device = self.start_device("mixed", "--count", "20000", hold_open=False)
        cli = self.start_cli("record", device.port, self.dir / "bus.xls", "--rows", "100")
        wait_until(lambda: rows_in_recording(self.dir, "bus", "xls") >= 300, "300 rows")
        device.send(signal.SIGKILL)
        self.assertEqual(cli.wait(), 1, cli.stderr())

        rows = recording_rows(recording_files(self.dir, "bus", "xls"), "xls")
        self.assertPrefixOfLog(rows, reference)
        failure = re.compile(r"veskar-cli: (.+) went away at \d\d:\d\d:\d\d\.\d{3} \(.+\); "
                             r"(\d+) frames saved, the last with Seq (\d+)")
        matches = [failure.fullmatch(line) for line in cli.stderr().splitlines()]
        reported = [match.groups() for match in matches if match]
        self.assertEqual(reported, [(str(device.port), str(len(rows)), str(rows[-1][0]))],
                         cli.stderr())


class FullDisk(CaptureTestCase):

    def mount_small_disk(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        disk = self.dir / "disk"
        disk.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", disk], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", disk], check=True)
        return disk

    def test_a_full_disk_stops_the_recording_in_whole_lines(self):
        disk = self.mount_small_disk()
        _, reference = reference_run("smallest", 200000)
        device = self.start_device("smallest", *MAX_RATE, "--count", "200000")
        cli = self.start_cli("record", device.port, disk / "bus.xls", *MAX_RATE_QUIET)
        self.assertEqual(cli.wait(), 1, cli.stderr())

        saved = disk / "bus_0.xls"
        rows = read_rows(saved, "xls")
        self.assertLess(len(rows), len(reference))
        # Nothing twice, nothing left out, no part of a line: exactly the first frames.
        self.assertFramesEqual(rows, reference[:len(rows)])
        self.assertIn("veskar-cli: cannot write %s: No space left on device; %d frames saved, "
                      "the last with Seq %d; the capture stopped" % (saved, len(rows), len(rows)),
                      cli.stderr().splitlines())


# --- what cannot be read, and bad command lines -------------------------------------------------

class BadInput(CaptureTestCase):

    def open_pty(self):
        """A pseudo-terminal pair of our own; the path of its far end."""
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        return os.ttyname(slave)

    def locked_pty(self):
        """A port another program holds: an advisory lock on it, as serial tools take."""
        path = self.open_pty()
        holder = os.open(path, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, holder)
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return path

    def pty_captured_already(self):
        """A port that another veskar-cli is capturing from."""
        device = self.start_device("realistic", name="busy-device")
        first = self.start_cli("monitor", device.port, name="first-cli")
        wait_until(lambda: NO_COUNTERS_NOTICE in first.stderr(), "the first capture to start")
        return str(device.port)

    def test_inputs_that_cannot_be_read(self):
        cases = [
            ("missing port", lambda: "/dev/ttyUSB-nonexistent", "no such port"),
            ("not a terminal", lambda: "/dev/null", "not a serial port"),
            ("directory", lambda: str(self.dir), "is a directory"),
            ("locked by another program", self.locked_pty, "in use by another program"),
            ("captured already", self.pty_captured_already, "in use by another program"),
        ]
        for what, make_input, message in cases:
            with self.subTest(what):
                path = make_input()
                cli = self.run_cli("monitor", path, name=what.replace(" ", "-"))
                self.assertEqual(cli.process.returncode, 1, cli.stderr())
                self.assertOneLineError(cli, path, message)

    def test_a_port_without_permission(self):
        """As an ordinary user, a port of mode 0620 root:tty: the message says how to get in."""
        if os.geteuid() != 0:
            self.skipTest("running veskar-cli as another user needs root")
        nobody = pwd.getpwnam("nobody")
        as_nobody = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                     "--clear-groups"]
        if subprocess.run([*as_nobody, VESKAR_CLI, "--version"],
                          capture_output=True).returncode != 0:
            self.skipTest("user nobody cannot run " + VESKAR_CLI)
        path = self.open_pty()
        os.chown(path, 0, grp.getgrnam("tty").gr_gid)
        os.chmod(path, 0o620)
        cli = self.run_cli("monitor", path, via=as_nobody)
        self.assertEqual(cli.process.returncode, 1, cli.stderr())
        self.assertOneLineError(cli, path, "permission denied", "dialout group")

    def test_bad_command_lines(self):
        """Exit 2, the reason and the usage on standard error, nothing on standard output, and
        no file made."""
        port = self.open_pty()
        cases = [
            ([], "no command given"),
            (["monitor"], "no INPUT given"),
            (["watch", port], 'unknown command "watch"'),
            (["monitor", port, "--format", "xml"], 'unknown format "xml"'),
            (["monitor", port, "--format"], "--format needs a value"),
            (["monitor", port, "--bogus"], "unknown option --bogus"),
            (["record", port], "record needs a BASE"),
            (["record", port, "bus.xls", "--rows", "0"], "--rows needs a whole number"),
            (["monitor", port, "--rows", "10"], "are for record"),
            (["monitor", port, "--format", "jsonl", "--time", "ms"], "--time is for xls and csv"),
        ]
        for number, (args, reason) in enumerate(cases):
            with self.subTest(args=" ".join(args)):
                workdir = self.dir / ("args-%d" % number)
                workdir.mkdir()
                cli = self.run_cli(*[workdir / a if a == "bus.xls" else a for a in args],
                                   name="args-%d-cli" % number)
                self.assertEqual(cli.process.returncode, 2, cli.stderr())
                self.assertEqual(cli.stdout(), b"")
                lines = cli.stderr().splitlines()
                self.assertIn(reason, lines[0])
                self.assertTrue(lines[0].startswith("veskar-cli: "), lines[0])
                self.assertIn("usage: veskar-cli monitor INPUT", cli.stderr())
                self.assertEqual(os.listdir(workdir), [])

    def test_pcap_is_not_written_to_a_terminal(self):
        port = self.open_pty()
        terminal = os.open(self.open_pty(), os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, terminal)
        cli = self.run_cli("monitor", port, "--format", "pcap", stdout=terminal)
        self.assertEqual(cli.process.returncode, 2, cli.stderr())
        self.assertIn("pcap is binary", cli.stderr())


# --- live streams and files ---------------------------------------------------------------------

class StreamsAndFiles(CaptureTestCase):

    PIPE_CASES = [
        # (what, bytes before the pause, bytes after it, frames)
        ("in one write", WORKED_EXAMPLE, b"", WORKED_EXAMPLE_FRAMES),
        # The quiet tick closes A0 01 02; the next marker opens A1 05.
        ("a pause after A0 01 02", WORKED_EXAMPLE[:7], WORKED_EXAMPLE[7:], WORKED_EXAMPLE_FRAMES),
        # The pause falls inside the marker: the tick closes the frame with the marker's first two
        # bytes as data, and 52 A1 05, opened by no marker, belongs to no frame.
        ("a pause inside the marker", WORKED_EXAMPLE[:9], WORKED_EXAMPLE[9:],
         [(1, bytes.fromhex("A0 01 02 48 44"))]),
    ]

    def test_a_live_stream_on_standard_input(self):
        """A pipe is cut by the quiet rule like a port, its rows go out while it is quiet, and its
        end is the end of the capture (exit 0)."""
        for what, before, after, expected in self.PIPE_CASES:
            with self.subTest(what):
                name = what.replace(" ", "-")
                cli = self.start_cli("monitor", "-", stdin=subprocess.PIPE, name=name)
                cli.process.stdin.write(before)
                cli.process.stdin.flush()
                if after:
                    # The pause lasts until the first row is out: the line has been quiet for a
                    # tick, and the row did not wait for more input.
                    wait_until(lambda: count_rows(cli.stdout_path, "xls") >= 1, "the first row")
                    cli.process.stdin.write(after)
                cli.process.stdin.close()
                self.assertEqual(cli.wait(), 0, cli.stderr())
                self.assertFramesEqual(read_rows(cli.stdout_path, "xls"), expected)
                self.assertSummary(cli, "standard input", len(expected))

    def test_a_file_is_decoded_to_its_end(self):
        """A 2 MB byte stream, read in pieces however slowly: one stream, flushed only at its end,
        so no frame is cut where a piece ends. Named, or redirected into standard input."""
        stream, frames = reference_run("mixed", 100000)
        raw = self.dir / "bus.raw"
        raw.write_bytes(stream)
        for how in ("named", "redirected"):
            with self.subTest(how):
                output = self.dir / (how + ".jsonl")
                with open(raw, "rb") as file:
                    cli = self.run_cli("monitor", raw if how == "named" else "-", "--format",
                                       "jsonl", "-o", output, stdin=file, name=how)
                self.assertEqual(cli.process.returncode, 0, cli.stderr())
                self.assertFramesEqual(read_rows(output, "jsonl"), frames)

    def test_raw_capture_decodes_to_the_same_rows(self):
        """--raw keeps the bytes exactly as received: decoding that file again gives the live
        rows."""
        sent, _ = reference_run("smallest", 200000)
        device = self.start_device("smallest", *MAX_RATE, "--count", "200000")
        live, raw = self.dir / "live.xls", self.dir / "bus.raw"
        cli = self.start_cli("monitor", device.port, "-o", live, "--raw", raw, *MAX_RATE_QUIET)
        frames = self.finish_capture(device, cli, lambda: count_rows(live, "xls"))
        live_rows = read_rows(live, "xls")
        self.assertFramesEqual(live_rows, frames)
        kept = raw.read_bytes()
        if kept != sent:
            differs = next((i for i, (a, b) in enumerate(zip(kept, sent)) if a != b),
                           min(len(kept), len(sent)))
            self.fail("the raw file (%d bytes) differs from the %d bytes sent at byte %d"
                      % (len(kept), len(sent), differs))

        again = self.dir / "again.xls"
        decode = self.run_cli("monitor", raw, "-o", again, name="decode")
        self.assertEqual(decode.process.returncode, 0, decode.stderr())
        self.assertFramesEqual(read_rows(again, "xls"), live_rows, "the raw file decoded")


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A class whose every test was skipped shows as skipped in CTest (SKIP_RETURN_CODE 77).
    sys.exit(77 if result.testsRun and len(result.skipped) == result.testsRun else 0)
