#!/usr/bin/env python3
"""Remote capture: Wireshark's own sshdump runs `veskar-cli monitor PORT --format pcapng --quiet`
over SSH and tshark reads the frames, against a private sshd on 127.0.0.1 (Debian's
openssh-server with a throw-away host key and client key in a temporary folder, on a free port,
stopped at the end; nothing of the system's configuration is used or touched).

    remote_capture_test.py [unittest arguments]

VESKAR_CLI and VESKAR_SIMDEVICE name the programs (CTest sets them).
"""
import fcntl
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import frame_files  # noqa: E402
from pty_programs import (  # noqa: E402
    VESKAR_CLI, Process, PtyTestCase, end_process, wait_until)

TSHARK = shutil.which("tshark")
SSHD = "/usr/sbin/sshd"
SSHDUMP_FOLDERS = ["/usr/lib/%s/wireshark/extcap" % arch
                   for arch in ("x86_64-linux-gnu", "aarch64-linux-gnu", "i386-linux-gnu")]
# After tshark has stopped sshdump, the remote veskar-cli learns that its reader went away
# within a tick of the session closing.
REMOTE_END_SECONDS = 5


def sshdump():
    return next((os.path.join(folder, "sshdump") for folder in SSHDUMP_FOLDERS
                 if os.access(os.path.join(folder, "sshdump"), os.X_OK)), None)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as connection:
            return connection.recv(4).startswith(b"SSH-")
    except OSError:
        return False


def processes_running(*args):
    """The ids of the processes whose command line holds `args` one after the other."""
    fragment = "\0".join(args)
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                if fragment.encode() in cmdline.read():
                    found.append(int(pid))
        except OSError:
            continue
    return found


def sshd_sessions(listener):
    """The sshd processes below the listener `listener`: the ones that serve its connections."""
    parents = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/comm" % pid) as comm:
                parents[int(pid)] = (int(fields[1]), comm.read().strip())
        except (OSError, IndexError, ValueError):
            continue

    def below_listener(pid):
        while pid in parents and pid != listener:
            pid = parents[pid][0]
        return pid == listener

    return [pid for pid, (parent, name) in parents.items()
            if pid != listener and name == "sshd" and below_listener(parent)]


def port_free(path):
    """True when nobody holds the port: it opens and takes the lock a capture holds on it."""
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


class OverSsh(PtyTestCase):

    def setUp(self):
        if TSHARK is None or sshdump() is None or not os.access(SSHD, os.X_OK):
            raise unittest.SkipTest("tshark, Wireshark's sshdump or openssh-server's sshd is not "
                                    "installed")
        super().setUp()
        self.user = pwd.getpwuid(os.getuid()).pw_name
        self.port = free_port()
        self.client_key = self.dir / "client_key"
        for key in (self.dir / "host_key", self.client_key):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(key)],
                           check=True, timeout=60)
        shutil.copy(self.dir / "client_key.pub", self.dir / "authorized_keys")
        config = self.dir / "sshd_config"
        config.write_text("\n".join([
            "Port %d" % self.port, "ListenAddress 127.0.0.1",
            "HostKey %s" % (self.dir / "host_key"),
            "AuthorizedKeysFile %s" % (self.dir / "authorized_keys"),
            "PidFile %s" % (self.dir / "sshd.pid"), "UsePAM no", "StrictModes no",
            "PasswordAuthentication no", "KbdInteractiveAuthentication no",
            "PermitRootLogin prohibit-password", "PubkeyAuthentication yes", ""]))
        self.sshd = self.start_sshd(config)
        wait_until(lambda: accepts(self.port) or not self.sshd.running(), "sshd to listen")
        if not self.sshd.running():
            raise AssertionError("sshd ended at once: " + self.sshd.stderr())

    def start_sshd(self, config):
        """sshd in the foreground, logging to its standard error. As root it needs its
        privilege separation folder /run/sshd, which only its service makes: it then runs in a
        mount namespace of its own with a private /run, so that the system's stays untouched."""
        command = [SSHD, "-D", "-e", "-f", str(config)]
        if os.getuid() == 0 and not os.path.isdir("/run/sshd"):
            probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True)
            if probe.returncode != 0:
                raise unittest.SkipTest("sshd as root needs /run/sshd, and no mount namespace "
                                        "can give it one here: " + probe.stderr.decode().strip())
            script = 'mount -t tmpfs tmpfs /run && mkdir -m 755 /run/sshd && exec "$@"'
            command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script,
                       "sh", *command]
        sshd = Process(command, self.dir, "sshd")
        self.addCleanup(sshd.end)
        return sshd

    def test_sshdump_runs_veskar_cli_and_tshark_reads_every_frame(self):
        """tshark -i sshdump with veskar-cli as the remote command: every frame once and in
        order; when tshark has them and stops, the remote veskar-cli ends too."""
        device = self.start_device("mixed", "--count", "1500")
        remote = "%s monitor %s --format pcapng --quiet" % (VESKAR_CLI, device.port)
        output = self.dir / "remote.pcapng"
        env = dict(os.environ, HOME=str(self.dir))  # no ssh configuration of the user's
        tshark = Process(
            [TSHARK, "-i", "sshdump", "-c", "1500", "-w", str(output),
             "-o", "extcap.sshdump.remotehost:127.0.0.1",
             "-o", "extcap.sshdump.remoteport:%d" % self.port,
             "-o", "extcap.sshdump.remoteusername:%s" % self.user,
             "-o", "extcap.sshdump.sshkey:%s" % self.client_key,
             "-o", "extcap.sshdump.remotecapturecommand:%s" % remote], self.dir, "tshark",
            env=env)
        self.addCleanup(tshark.end)
        remote_cli = (str(device.port), "--format", "pcapng")
        wait_until(lambda: processes_running(*remote_cli) or not tshark.running(),
                   "the remote veskar-cli to start")
        # The device sends for more than a second: the remote program is seen running.
        self.assertTrue(processes_running(*remote_cli), tshark.stderr() + self.sshd.stderr())
        self.assertEqual(tshark.wait(180), 0, tshark.stderr() + self.sshd.stderr())
        wait_until(lambda: device.has_ended() or not device.running(), "the device to finish")
        messages, _, details = frame_files.read_pcapng(output)
        self.assertFramesEqual(list(enumerate(messages, 1)), device.frames(), str(output))
        self.assertEqual(details["interface"], str(device.port))
        started = time.monotonic()
        wait_until(lambda: not processes_running(*remote_cli),
                   "the remote veskar-cli to end", timeout=30)
        self.assertLess(time.monotonic() - started, REMOTE_END_SECONDS)

    def test_a_connection_cut_mid_capture_ends_the_remote_program(self):
        """The connection drops while the remote veskar-cli captures: cut at the desk (sshdump
        killed) while frames flow, or on the lab machine (the sshd serving the session killed)
        while the line is quiet. Either way the remote program ends within seconds and leaves the
        port free, instead of running on with nobody reading."""
        cuts = [("sshdump killed while frames flow", "client", ()),
                ("the sshd session killed on a quiet line", "server", ("--count", "50"))]
        for name, side, device_args in cuts:
            with self.subTest(name):
                device = self.start_device("mixed", *device_args, name="device_" + side)
                # The device's link goes when it ends; its pseudo-terminal stays (held open).
                tty = os.path.realpath(device.port)
                remote = "%s monitor %s --format pcapng --quiet" % (VESKAR_CLI, device.port)
                output = self.dir / ("cut_%s.pcapng" % side)
                client = Process(
                    [sshdump(), "--capture", "--extcap-interface", "sshdump",
                     "--fifo", output, "--remote-host", "127.0.0.1",
                     "--remote-port", self.port, "--remote-username", self.user,
                     "--sshkey", self.client_key, "--remote-capture-command", remote],
                    self.dir, "sshdump_" + side, env=dict(os.environ, HOME=str(self.dir)))
                self.addCleanup(client.end)
                remote_cli = (str(device.port), "--format", "pcapng")
                wait_until(lambda: processes_running(*remote_cli) or not client.running(),
                           "the remote veskar-cli to start")
                self.assertTrue(processes_running(*remote_cli), client.stderr())
                if device_args:
                    wait_until(device.has_ended, "the device to send its frames")
                wait_until(lambda: output.exists() and output.stat().st_size > 0,
                           "frames to arrive over the connection")
                self.assertFalse(port_free(tty), "the remote veskar-cli holds no port")
                victims = [client.pid] if side == "client" else sshd_sessions(self.sshd.pid)
                self.assertTrue(victims, "no sshd serves the connection")
                for pid in victims:
                    os.kill(pid, signal.SIGKILL)
                started = time.monotonic()
                wait_until(lambda: not processes_running(*remote_cli),
                           "the remote veskar-cli to end after the cut", timeout=30)
                self.assertLess(time.monotonic() - started, REMOTE_END_SECONDS)
                wait_until(lambda: port_free(tty), "the port to be free again", 10)
                self.assertTrue(self.sshd.running(), "the cut ended the listening sshd")

    def test_an_error_of_the_remote_command_reaches_the_user(self):
        """A missing port: veskar-cli's sentence, said on the remote standard error, is what
        tshark shows."""
        remote = "%s monitor /dev/veskar-missing --format pcapng --quiet" % VESKAR_CLI
        env = dict(os.environ, HOME=str(self.dir))
        tshark = subprocess.run(
            [TSHARK, "-i", "sshdump", "-a", "duration:30",
             "-o", "extcap.sshdump.remotehost:127.0.0.1",
             "-o", "extcap.sshdump.remoteport:%d" % self.port,
             "-o", "extcap.sshdump.remoteusername:%s" % self.user,
             "-o", "extcap.sshdump.sshkey:%s" % self.client_key,
             "-o", "extcap.sshdump.remotecapturecommand:%s" % remote],
            capture_output=True, text=True, env=env, timeout=180)
        self.assertIn("veskar-cli: cannot open /dev/veskar-missing: no such port", tshark.stderr)


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A class whose every test was skipped shows as skipped in CTest (SKIP_RETURN_CODE 77).
    sys.exit(77 if result.testsRun and len(result.skipped) == result.testsRun else 0)
