#!/usr/bin/env bash
# veskar-cli.exe, the Windows console build, from end to end under Wine against the simulated
# device:
#  - monitor COM2 (the near end of the session's socat pair COM6, so that nothing the program has
#    not read yet is lost) into xls on standard output, with --raw, until Ctrl-C: exit 0, the
#    summary, every frame once and in order in whole lines; the raw capture decoded again from a
#    pipe into standard input as pcap, and the xls converted into pcap, both read by tshark;
#  - COM2 as an FTDI port whose driver keeps a latency timer of 16 ms in the registry (the key
#    its driver writes, made here with reg add): named once, as longer than the quiet time;
#  - a full disk (a 64 KiB tmpfs mapped as drive Q:, where the mount works): one sentence naming
#    the file, exit 1, and the file holds the first rows, once, in order, ending in a whole line;
#  - record COM2 (the device's own pseudo-terminal) into rotating pcap files until the device
#    closes the port: the port going away is reported in one sentence (exit 1), and tshark reads
#    every frame once and in order from the files;
#  - Ctrl-C while standard output is stalled (a pipe nobody reads): the capture cannot end, and a
#    second Ctrl-C ends the program at once, on COM12 (a name that needs the \\.\ form);
#  - names that cannot be opened: one sentence each on standard error, exit 1.
# Ctrl-C: Wine turns a SIGINT of the program's process into the console's CTRL_C_EVENT, so the
# script sends SIGINT to the Wine process that runs the program.
# Exits with 77 (skipped) when the simulated device is not built or tshark is missing.
#
# usage: cli_console_test.sh VESKAR_CLI_EXE SIMDEVICE OUTPUT_DIR
#        (inside scripts/wine-session.sh)
set -euo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_init cli_console_test CLI SIMDEVICE -- "$@"
command -v tshark >/dev/null || skip "tshark is needed to read the pcap files"
# shellcheck source=tests/e2e/device_lib.sh
source "$here/device_lib.sh"

readonly COM12="$WINEPREFIX/dosdevices/com12"
# Generous: a loaded two-core machine starts a Wine program in seconds, not milliseconds.
readonly PATIENCE=60
# The outputs are named relative to the output folder, as a user in it would name them.
CLI=$(realpath "$CLI")
SIMDEVICE=$(realpath "$SIMDEVICE")
cd "$out"

test_restore() { rm -f "$COM12"; }

check() { python3 "$here/cli_console_check.py" "$@"; }

# start_cli NAME ARGS...: veskar-cli.exe in the background, its standard output and error in
# NAME.out and NAME.err; sets $cli_pid (the Wine process, which gets the signals).
start_cli() {
    local name=$1
    shift
    "$VESKAR_WINE" "$CLI" "$@" </dev/null >"$name.out" 2>"$name.err" &
    cli_pid=$!
    e2e_pids+=("$cli_pid")
}

# finish_cli NAME EXPECTED_STATUS: waits for the program to end and checks its exit status.
finish_cli() {
    wait_for_exit "$cli_pid" "$PATIENCE" || fail "$1: veskar-cli.exe still runs: $(cat "$1.err")"
    local status=0
    wait "$cli_pid" || status=$?
    expect_equal "$1: exit status ($(cat "$1.err"))" "$status" "$2"
}

# wait_for_lines FILE N: polls until FILE has N lines.
wait_for_lines() {
    local tries=$((PATIENCE * 10))
    until [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "$1 has $(wc -l <"$1") lines, not $2"
        sleep 0.1
    done
}

# Standard error without the CR of Windows' text mode, and its lines that are the given kind.
error_lines() { tr -d '\r' <"$1"; }
expect_error_line() { # NAME PATTERN (an extended regular expression for a whole line)
    error_lines "$1.err" | grep -qxE "$2" || fail "$1: no line '$2' in: $(error_lines "$1.err")"
}

note "monitor COM2 until Ctrl-C: xls on standard output, the raw stream kept"
rm -rf "$COM2"
ln -s "$(readlink "$WINEPREFIX/dosdevices/com6")" "$COM2"
start_cli monitor monitor COM2 --raw monitor.raw
"$SIMDEVICE" --port "$VESKAR_PTY_DIR/com6" --scenario mixed --seed 7 --count 1500 \
    --log monitor.log >device.out 2>device.err || fail "the device failed: $(cat device.err)"
wait_for_lines monitor.out 1501
kill -INT "$cli_pid"
finish_cli monitor 0
check frames monitor.log xls monitor.out || fail "monitor: the rows differ from the device's frames"
expect_error_line monitor "veskar-cli: COM2: 1500 frames in .* 0 outside any frame; nothing lost; 1500 rows written to standard output\."

note "COM2 as an FTDI port with a latency timer of 16 ms: named once, and the capture as before"
readonly FTDI_DEVICE='HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\VID_0403+PID_6001+VESKAR1A'
test_restore() {
    rm -f "$COM12"
    "$VESKAR_WINE" reg delete "$FTDI_DEVICE" /f </dev/null >/dev/null 2>&1 || true
}
for value in 'PortName /t REG_SZ /d COM2' 'LatencyTimer /t REG_DWORD /d 16'; do
    # shellcheck disable=SC2086 # the value's words are reg's arguments
    "$VESKAR_WINE" reg add "$FTDI_DEVICE\0000\Device Parameters" /v $value /f \
        </dev/null >/dev/null 2>&1 || fail "reg add $value failed"
done
start_cli ftdi monitor COM2
"$SIMDEVICE" --port "$VESKAR_PTY_DIR/com6" --scenario worked-example --log ftdi.log \
    >ftdi-device.out 2>ftdi-device.err || fail "the device failed: $(cat ftdi-device.err)"
wait_for_lines ftdi.out 3
kill -INT "$cli_pid"
finish_cli ftdi 0
check frames ftdi.log xls ftdi.out || fail "ftdi: the rows differ from the device's frames"
expect_error_line ftdi "veskar-cli: COM2: its USB bridge holds bytes up to 16 ms \(its latency timer\), longer than the quiet time of 10 ms, so a frame followed by silence may be cut; give --quiet-ms 30, or lower the timer in Device Manager: the port's Properties, Port Settings, Advanced, Latency Timer \(msec\)"
expect_equal "ftdi: lines on standard error" "$(error_lines ftdi.err | wc -l)" 2
test_restore
test_restore() { rm -f "$COM12"; }

note "the raw capture through a pipe into standard input, and the xls converted, as pcap"
"$VESKAR_WINE" "$CLI" monitor - --format pcap <monitor.raw >from-pipe.pcap 2>from-pipe.err ||
    fail "monitor - failed: $(cat from-pipe.err)"
check frames monitor.log pcap from-pipe.pcap || fail "the pcap from the pipe differs"
"$VESKAR_WINE" "$CLI" convert monitor.out -o converted.pcap </dev/null 2>converted.err ||
    fail "convert failed: $(cat converted.err)"
check frames monitor.log pcap converted.pcap || fail "the converted pcap differs"

note "a full disk: a small filesystem mapped as a drive fills up while the raw capture is decoded"
full_disk=$VESKAR_SESSION_DIR/cli-full-disk
mkdir -p "$full_disk"
if mount -t tmpfs -o size=64k veskar-cli-full-disk "$full_disk" 2>/dev/null; then
    # The drive letter and the mount go again whatever happens next.
    test_restore() { rm -f "$COM12" "$WINEPREFIX/dosdevices/q:"; umount "$full_disk"; }
    ln -s "$full_disk" "$WINEPREFIX/dosdevices/q:"
    status=0
    "$VESKAR_WINE" "$CLI" monitor monitor.raw -o 'Q:\full.xls' </dev/null >full.out 2>full.err ||
        status=$?
    expect_equal "full disk: exit status ($(error_lines full.err))" "$status" 1
    expect_error_line full \
        'veskar-cli: cannot write Q:\\full\.xls: .+; [0-9]+ frames saved, the last with Seq [0-9]+; the capture stopped'
    [ "$(tail -c 1 "$full_disk/full.xls" | od -An -c | tr -d ' ')" = '\n' ] ||
        fail "full disk: the file does not end in a whole line"
    # Every line written is the row the whole decode writes, in order and once.
    written=$(wc -l <"$full_disk/full.xls")
    [ "$written" -gt 100 ] || fail "full disk: only $written lines written"
    cmp <(cut -f1,3,4 "$full_disk/full.xls") <(head -n "$written" monitor.out | cut -f1,3,4) ||
        fail "full disk: the lines written differ from the rows"
    test_restore
    test_restore() { rm -f "$COM12"; }
else
    note "(skipped: cannot mount a small filesystem here)"
fi

note "record COM2 into rotating pcap files until the device closes the port"
start_device record --scenario mixed --seed 8 --count 1200
start_cli record record COM2 bus.pcap --rows 500
run_device "$PATIENCE"
finish_cli record 1
files=(bus_0.pcap bus_1.pcap bus_2.pcap)
expect_equal "record: files" "$(echo bus_*.pcap)" "${files[*]}"
check frames record.log pcap "${files[@]}" || fail "record: the files differ from the frames sent"
expect_error_line record "veskar-cli: COM2 went away at [0-9:.]+ \(.+\); 1200 frames saved, the last with Seq 1200"

note "Ctrl-C while standard output is stalled, on COM12; a second Ctrl-C ends the program"
rm -f "$COM12"
ln -s "$(readlink "$WINEPREFIX/dosdevices/com6")" "$COM12"
mkfifo stalled.fifo
# Started directly, not through check: a stop of a shell function's subshell would leave the
# python holding the test's output open.
python3 "$here/cli_console_check.py" hold-fifo stalled.fifo stalled.ready >/dev/null 2>&1 &
e2e_pids+=("$!")
"$SIMDEVICE" --port "$VESKAR_PTY_DIR/com6" --scenario smallest --duration 120 \
    >stalled-device.out 2>stalled-device.err &
e2e_pids+=("$!")
"$VESKAR_WINE" "$CLI" monitor COM12 </dev/null >stalled.fifo 2>stalled.err &
cli_pid=$!
e2e_pids+=("$cli_pid")
tries=$((PATIENCE * 10))
until [ -f stalled.ready ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the output into the pipe did not stall: $(cat stalled.err)"
    sleep 0.1
done
kill -INT "$cli_pid"
sleep 2
kill -0 "$cli_pid" 2>/dev/null || fail "the capture ended with its output stalled: $(cat stalled.err)"
kill -INT "$cli_pid"
wait_for_exit "$cli_pid" "$PATIENCE" || fail "a second Ctrl-C did not end the program"
if error_lines stalled.err | grep -q 'frames in'; then
    fail "the program summed up instead of ending at once: $(error_lines stalled.err)"
fi

note "names that cannot be opened: one sentence, exit 1"
mkdir -p a-folder
while IFS='|' read -r name sentence; do
    status=0
    "$VESKAR_WINE" "$CLI" monitor "$name" </dev/null >bad.out 2>bad.err || status=$?
    expect_equal "$name: exit status" "$status" 1
    expect_equal "$name: standard output" "$(cat bad.out)" ""
    expect_equal "$name: lines on standard error" "$(error_lines bad.err | wc -l)" 1
    [[ "$(error_lines bad.err)" == "veskar-cli: $sentence"* ]] ||
        fail "$name: '$(error_lines bad.err)' does not begin 'veskar-cli: $sentence'"
done <<'EOF'
COM9|cannot open COM9: no such port (
com200|cannot open com200: no such port (
no-such.raw|cannot open no-such.raw: no such port or file (
a-folder|cannot read a-folder: it is a directory
EOF
echo "PASS"
