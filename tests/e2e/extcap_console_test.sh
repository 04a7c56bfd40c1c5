#!/usr/bin/env bash
# veskar-extcap.exe, Wireshark's capture interface in the Windows console build, under Wine:
#  - --extcap-interfaces lists veskar and the COM ports the registry lists under
#    HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, without opening any: Wine's mount manager writes
#    there only the ports it found at the prefix's start, so the test enters the session's ports
#    COM3 to COM6 as a serial driver would (and takes them out again); --extcap-config lists
#    its options;
#  - a capture of COM2 (the near end of the session's socat pair COM6) into a file given as
#    --fifo, ended as Wireshark on Windows ends it, at once and without warning (SIGKILL of the
#    Wine process): every frame sent is already in the file, which tshark reads natively, once
#    and in order;
#  - a missing port: one sentence on standard error, the "fifo" opened and closed, exit 1.
# Exits with 77 (skipped) when the simulated device is not built or tshark is missing.
#
# usage: extcap_console_test.sh VESKAR_EXTCAP_EXE SIMDEVICE OUTPUT_DIR
#        (inside scripts/wine-session.sh)
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_init extcap_console_test EXTCAP SIMDEVICE -- "$@"
command -v tshark >/dev/null || skip "tshark is needed to read the capture"
# shellcheck source=tests/e2e/device_lib.sh
source "$here/device_lib.sh"

# Generous: a loaded two-core machine starts a Wine program in seconds, not milliseconds.
readonly PATIENCE=60
EXTCAP=$(realpath "$EXTCAP")
SIMDEVICE=$(realpath "$SIMDEVICE")
cd "$out"

readonly SERIALCOMM='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
serial_value() { echo "\\Device\\VeskarTest$1"; }
test_restore() {
    local n
    for n in 3 4 5 6; do
        "$VESKAR_WINE" reg delete "$SERIALCOMM" /v "$(serial_value "$n")" /f >/dev/null 2>&1 ||
            true
    done
}

note "the interfaces and the options"
for n in 3 4 5 6; do
    "$VESKAR_WINE" reg add "$SERIALCOMM" /v "$(serial_value "$n")" /d "COM$n" /f >/dev/null ||
        fail "cannot enter COM$n under $SERIALCOMM"
done
"$VESKAR_WINE" "$EXTCAP" --extcap-interfaces --extcap-version=4.0 </dev/null | tr -d '\r' \
    >interfaces.txt || fail "--extcap-interfaces failed"
grep -qx 'interface {value=veskar}{display=.*}' interfaces.txt ||
    fail "no interface veskar in: $(cat interfaces.txt)"
for port in COM3 COM4 COM5 COM6; do
    grep -qx "interface {value=veskar-$port}{display=Veskar I2C monitor on $port (.*)}" \
        interfaces.txt || fail "no interface for $port in: $(cat interfaces.txt)"
done
test_restore
"$VESKAR_WINE" "$EXTCAP" --extcap-config --extcap-interface veskar </dev/null | tr -d '\r' \
    >config.txt || fail "--extcap-config failed"
for call in --port --quiet-ms --addr --direction --min-len; do
    grep -q "^arg {number=[0-9]*}{call=$call}" config.txt || fail "no option $call: $(cat config.txt)"
done
grep -q '{placeholder=COM3}' config.txt || fail "the port's placeholder is not a COM port"

note "a capture into a file as --fifo, ended at once as Wireshark on Windows ends it"
rm -rf "$COM2"
near=$(readlink "$WINEPREFIX/dosdevices/com6")
ln -s "$near" "$COM2"
# What an earlier test's device sent and nobody read is still in the pair: taken out first.
python3 - "$near" <<'PYTHON'
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
quiet_since = time.monotonic()
while time.monotonic() - quiet_since < 0.3:
    try:
        if os.read(fd, 1 << 16):
            quiet_since = time.monotonic()
    except BlockingIOError:
        time.sleep(0.02)
os.close(fd)
PYTHON
"$VESKAR_WINE" "$EXTCAP" --capture --extcap-interface veskar --port COM2 \
    --fifo capture.pcapng </dev/null >capture.out 2>capture.err &
capture_pid=$!
e2e_pids+=("$capture_pid")
# The capture has opened the port once the file has its section and interface blocks.
tries=$((PATIENCE * 10))
until [ -s capture.pcapng ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the capture did not start: $(cat capture.err)"
    sleep 0.1
done
"$SIMDEVICE" --port "$VESKAR_PTY_DIR/com6" --scenario mixed --seed 3 --count 1500 \
    --log device.log >device.out 2>device.err || fail "the device failed: $(cat device.err)"
# The last frame closes on the quiet tick, then it is written within that tick.
sleep 1
kill -KILL "$capture_pid"
wait "$capture_pid" 2>/dev/null || true
python3 "$here/cli_console_check.py" frames device.log pcapng capture.pcapng ||
    fail "the capture differs from the device's frames"
[ ! -s capture.err ] || fail "the capture said: $(cat capture.err)"

note "a missing port: one sentence, the fifo opened and closed, exit 1"
status=0
"$VESKAR_WINE" "$EXTCAP" --capture --extcap-interface veskar --port COM99 \
    --fifo missing.pcapng </dev/null >missing.out 2>missing.err || status=$?
expect_equal "missing port: exit status ($(cat missing.err))" "$status" 1
[ "$(tr -d '\r' <missing.err | wc -l)" = 1 ] || fail "not one line: $(cat missing.err)"
grep -q '^veskar-extcap: cannot open COM99: no such port' missing.err || fail "missing port: $(cat missing.err)"
if [ ! -e missing.pcapng ] || [ -s missing.pcapng ]; then
    fail "the fifo was not opened and closed"
fi
echo "PASS"
