"""The real programs of the veskar-cli end-to-end tests: simdevice on a pseudo-terminal of its own,
veskar-cli reading it, and a base TestCase that starts them in a temporary directory and cleans up.

The paths of the programs come from the environment (CTest sets them): VESKAR_CLI and
VESKAR_SIMDEVICE; run by hand, the native build's programs are used.
"""
import ctypes
import os
import pathlib
import signal
import subprocess
import tempfile
import time
import unittest

import frame_files

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[3]
BUILD_DIR = SOURCE_DIR / "build" / "native"
VESKAR_CLI = os.environ.get("VESKAR_CLI", str(BUILD_DIR / "cli" / "veskar-cli"))
SIMDEVICE = os.environ.get("VESKAR_SIMDEVICE", str(BUILD_DIR / "tools" / "simdevice" / "simdevice"))

# Deadlines are generous: a loaded machine and the sanitizers slow everything down, and a wait
# ends as soon as its condition holds.
START_SECONDS = 20
RUN_SECONDS = 90
POLL_SECONDS = 0.01

SYS_PIDFD_GETFD = 438  # the same number on every Linux architecture
_libc = ctypes.CDLL(None, use_errno=True)


def wait_until(condition, what, timeout=RUN_SECONDS):
    """Polls `condition` until it holds; an AssertionError naming `what` at the deadline."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %g s waiting for %s" % (timeout, what))
        time.sleep(POLL_SECONDS)


def wait_for_rows(rows_so_far, wanted, still_running, settle=5, timeout=RUN_SECONDS):
    """Waits until an output holds `wanted` rows, or stops growing for `settle` seconds, or its
    writer ends; the rows it holds then."""
    deadline = time.monotonic() + timeout
    rows, since = rows_so_far(), time.monotonic()
    while rows < wanted and still_running() and time.monotonic() < deadline:
        time.sleep(POLL_SECONDS * 5)
        now_rows = rows_so_far()
        if now_rows != rows:
            rows, since = now_rows, time.monotonic()
        elif time.monotonic() - since > settle:
            break
    return rows


def end_process(process, timeout=10):
    """Stops a process of ours that is still running: SIGTERM, then SIGKILL."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def pty_master_of(pid):
    """The descriptor number of the pseudo-terminal master that process `pid` holds."""
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target in ("/dev/ptmx", "/dev/pts/ptmx"):
            return int(fd)
    return None


def duplicate_from(pid, fd):
    """A descriptor of our own on what `fd` of process `pid` is (pidfd_getfd; close-on-exec)."""
    pidfd = os.pidfd_open(pid)
    try:
        copy = _libc.syscall(SYS_PIDFD_GETFD, pidfd, fd, 0)
        if copy < 0:
            error = ctypes.get_errno()
            raise OSError(error, "pidfd_getfd: " + os.strerror(error))
        return copy
    finally:
        os.close(pidfd)


class Process:
    """A program of ours with standard output and error in files of the test's directory
    (standard output elsewhere if `stdout` names a descriptor)."""

    def __init__(self, argv, workdir, name, stdin=subprocess.DEVNULL, stdout=None, env=None):
        self.argv = [str(arg) for arg in argv]
        self.stdout_path = workdir / (name + ".stdout")
        self.stderr_path = workdir / (name + ".stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(self.argv, stdin=stdin,
                                            stdout=out if stdout is None else stdout, stderr=err,
                                            env=env)

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def send(self, signal_number):
        self.process.send_signal(signal_number)

    def wait(self, timeout=RUN_SECONDS):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("%s still runs after %g s; stderr:\n%s"
                                 % (" ".join(self.argv), timeout, self.stderr()))

    def stdout(self):
        return self.stdout_path.read_bytes()

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def end(self):
        end_process(self.process)


class SimDevice(Process):
    """simdevice on a pseudo-terminal pair of its own, the far end linked at `port`.

    With `hold_open`, the test keeps a copy of the device's master: when the device finishes and
    closes its end, the pseudo-terminal stays up, so that veskar-cli sees a quiet line (not a port
    that went away) and can be stopped cleanly once it has everything.
    """

    def __init__(self, workdir, name, args, hold_open=True):
        self.port = workdir / (name + ".pty")
        self.log_path = workdir / (name + ".log")
        self.held_master = None
        super().__init__([SIMDEVICE, "--link", self.port, "--log", self.log_path, *args],
                         workdir, name)
        wait_until(lambda: self.port.is_symlink() or not self.running(),
                   "simdevice to link its pseudo-terminal", START_SECONDS)
        if not self.running():
            raise AssertionError("simdevice ended at once: " + self.stderr())
        if hold_open:
            self.hold_master()

    def hold_master(self):
        master = pty_master_of(self.pid)
        if master is None:
            raise AssertionError("simdevice holds no pseudo-terminal master")
        try:
            self.held_master = duplicate_from(self.pid, master)
        except OSError as error:
            raise unittest.SkipTest("cannot keep the device's pseudo-terminal open (%s)" % error)

    def release_master(self):
        if self.held_master is not None:
            os.close(self.held_master)
            self.held_master = None

    def has_ended(self):
        return frame_files.frame_log_has_ended(self.log_path)

    def frames(self):
        return frame_files.read_frame_log(self.log_path)

    def end(self):
        super().end()
        self.release_master()


def describe(frames):
    """A few frames for a failure message: Seq, length and the first bytes of each."""
    lines = []
    for seq, message in frames:
        shown = message[:24].hex(" ").upper() + (" ..." if len(message) > 24 else "")
        lines.append("  %s: %d bytes: %s" % (seq, len(message), shown))
    return "\n".join(lines) or "  (none)"


class PtyTestCase(unittest.TestCase):
    """A temporary directory per test; every process started through it ends with the test."""

    def setUp(self):
        temp = tempfile.TemporaryDirectory(prefix="veskar-cli-e2e-")
        self.addCleanup(temp.cleanup)
        self.dir = pathlib.Path(temp.name)

    def start_device(self, scenario, *args, name="device", hold_open=True):
        device = SimDevice(self.dir, name, ["--scenario", scenario, *args], hold_open)
        self.addCleanup(device.end)
        return device

    def start_cli(self, *args, name="cli", stdin=subprocess.DEVNULL, stdout=None, via=()):
        """veskar-cli with `args`; `via` is a command that runs it (such as setpriv ...)."""
        cli = Process([*via, VESKAR_CLI, *args], self.dir, name, stdin, stdout)
        self.addCleanup(cli.end)
        return cli

    def run_cli(self, *args, **options):
        """Runs veskar-cli to its end; the Process, for its exit status and outputs."""
        cli = self.start_cli(*args, **options)
        cli.wait()
        return cli

    def stop_cli(self, cli, signal_number=signal.SIGINT):
        """Stops a capture; its exit status."""
        cli.send(signal_number)
        return cli.wait()

    def finish_capture(self, device, cli, rows_so_far, rows_wanted=len):
        """Lets a capture take everything the device sends, then stops it with Ctrl-C and expects
        a clean end; the device's frames. `rows_so_far()` counts the rows in the capture's output,
        `rows_wanted(frames)` how many it should end up with."""
        wait_until(lambda: device.has_ended() or not device.running(), "the device to finish")
        self.assertEqual(device.wait(), 0, "simdevice failed: " + device.stderr())
        frames = device.frames()
        wanted = rows_wanted(frames)
        # A capture that misses frames stops growing short of them: the caller compares it in
        # detail, so that is no failure here.
        rows_before_stop = wait_for_rows(rows_so_far, wanted, cli.running)
        self.assertTrue(cli.running(), "veskar-cli ended by itself: " + cli.stderr())
        self.assertEqual(self.stop_cli(cli), 0, cli.stderr())
        # The last frame must go out once the line has been quiet for the quiet time, not only
        # when the capture ends.
        if rows_before_stop < wanted <= rows_so_far():
            self.fail("the last %d rows came out only when the capture was stopped"
                      % (wanted - rows_before_stop))
        return frames

    def assertFramesEqual(self, rows, frames, what="the output", cuts=None):
        """Equal (seq, message) lists; on a difference, the first one and its neighbours. With
        `cuts` ({seq: lengths}, as frame_files.frame_log_cuts gives them) a row may show only
        that many first bytes of its frame."""
        expected = frames
        if cuts:
            expected = [row if row[0] == seq and len(row[1]) in cuts.get(seq, ())
                        and message.startswith(row[1]) else (seq, message)
                        for row, (seq, message) in zip(rows, frames)] + frames[len(rows):]
        if rows == expected:
            return
        first = next((i for i, (row, frame) in enumerate(zip(rows, expected)) if row != frame),
                     min(len(rows), len(frames)))
        around = slice(max(0, first - 2), first + 3)
        self.fail("%s differs from the device log at index %d (%d rows, %d frames logged)\n"
                  "output:\n%s\nlog:\n%s" % (what, first, len(rows), len(frames),
                                              describe(rows[around]), describe(frames[around])))

    def assertPrefixOfLog(self, rows, frames, what="the output"):
        """`rows` are the device's first frames, numbered from 1 in order, nothing twice. The last
        one may be cut short: a capture stopped while its bytes, or the next marker's, were on
        their way keeps what it had."""
        self.assertGreater(len(rows), 0, what + " holds no frame")
        self.assertLessEqual(len(rows), len(frames), what + " holds more frames than were sent")
        self.assertFramesEqual(rows[:-1], frames[:len(rows) - 1], what)
        seq, message = rows[-1]
        logged_seq, logged = frames[len(rows) - 1]
        self.assertEqual(seq, logged_seq, what + ": the last row's Seq")
        if message != logged:
            self.assertTrue(message and (logged + b"HD").startswith(message),
                            "%s: the last row %s is not the logged frame %s or a part of it"
                            % (what, message.hex(" "), logged.hex(" ")))
