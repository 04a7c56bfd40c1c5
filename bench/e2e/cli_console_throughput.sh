#!/usr/bin/env bash
# veskar-cli.exe, the Windows console build, at full speed under Wine: the simulated device sends
# the smallest frames (4 bytes) as fast as its pseudo-terminal takes them, mapped as COM2, and
# veskar-cli.exe monitors COM2 into a file until the device closes the port. Every frame written
# is checked against the device's frame log (Seq from 1 without a gap, Len and bytes equal), and
# the figure is printed: frames per second as a multiple of the line maximum (5760 frames/s).
# The device is paced by its reader (a full pseudo-terminal holds up its writes), so its rate is
# veskar-cli.exe's.
#
# usage: bench/e2e/cli_console_throughput.sh [--frames N] [--formats "xls pcap"] [--out DIR]
#        (inside scripts/wine-session.sh; needs the bench build for the native simulated device
#        and checker, and the win32 build)
#   --frames N     frames per run (default 2000000)
#   --out DIR      where the logs and outputs go (default build/bench/cli-bench/console)
# The quiet time is 1000 ms, as in bench/cli/live_max.sh (see there): a pseudo-terminal can hand
# on the rest of a write tens of milliseconds later on a busy machine, which the smallest
# scenario, with no quiet times of its own, must not see as the end of a frame.
set -euo pipefail
# shellcheck source=bench/cli/common.sh
source "$(dirname "$0")/../cli/common.sh"

frames=2000000
formats="xls pcap"
out=$build/cli-bench/console
while [ $# -gt 0 ]; do
    case $1 in
        --frames) frames=$2; shift 2 ;;
        --formats) formats=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        *) sed -n '2,17p' "$0" >&2; exit 2 ;;
    esac
done
[ -n "${VESKAR_WINE:-}" ] && [ -n "${WINEPREFIX:-}" ] ||
    fail "not inside a Wine session: run through scripts/wine-session.sh"
CONSOLE_CLI=${VESKAR_CONSOLE_CLI:-$repo/build/win32/cli/veskar-cli.exe}
[ -f "$CONSOLE_CLI" ] || fail "no $CONSOLE_CLI: cmake --preset win32 && cmake --build --preset win32"
require_programs
mkdir -p "$out"
readonly COM2=$WINEPREFIX/dosdevices/com2

# The session blocks COM2 with a folder; the device's link takes its place while it runs.
restore_com2() { rm -f "$COM2" && mkdir -p "$COM2"; }
trap 'end_children; restore_com2' EXIT

rate_text() { # rate_text DIR: the device's rate, from its summary
    local sent seconds
    sent=$(device_figure "$1/device.err" frames)
    seconds=$(device_figure "$1/device.err" seconds)
    [ "$sent" = "$frames" ] || fail "the device sent ${sent:-no} frames, not $frames"
    echo "$sent frames in $seconds s = $(fmt %.0f "$sent / $seconds") frames/s =" \
        "$(fmt %.0f "$sent / $seconds / $LINE_MAX_FRAMES") x the line maximum"
}

# run_format FORMAT|cat: the device into veskar-cli.exe writing FORMAT, or into cat for what
# the device and the pseudo-terminal manage without it.
run_format() {
    local dir=$out/$1
    mkdir -p "$dir"
    rm -rf "$COM2" "$dir/go" "$dir/out.$1"
    mkfifo "$dir/go"
    # Opened for reading and writing, which does not wait for a reader (a function's
    # redirections are the caller's own, so the device's open below must not wait either).
    exec 8<>"$dir/go"
    # The device holds its first frame until the go line, so that nothing is sent before
    # veskar-cli.exe has opened the port.
    start_child "$SIMDEVICE" --scenario smallest --rate max --count "$frames" --link "$COM2" \
        --log "$dir/device.log" --wait-enter --quiet-end 200 <"$dir/go" >/dev/null \
        2>"$dir/device.err"
    local device=${children[-1]}
    wait_for_path "$COM2" 10
    if [ "$1" = cat ]; then
        # It ends with an I/O error when the device closes its end.
        start_child cat "$COM2" >/dev/null 2>&1
    else
        start_child "$VESKAR_WINE" "$CONSOLE_CLI" monitor COM2 --format "$1" --quiet-ms 1000 \
            -o "$dir/out.$1" </dev/null 2>"$dir/cli.err"
        # The output file is created once the port is open.
        wait_for_path "$dir/out.$1" 60
    fi
    local cli=${children[-1]}
    sleep 1
    echo >&8
    exec 8>&-
    wait_child "$device"
    [ "$status" = 0 ] || fail "the device failed: $(cat "$dir/device.err")"
    if [ "$1" = cat ]; then
        wait_child "$cli"
        echo "device into cat (native, no Wine): $(rate_text "$dir")"
        rm -f "$dir/device.log"
        return
    fi
    wait_child "$cli"
    tr -d '\r' <"$dir/cli.err" >"$dir/cli.err.txt"
    # It ends when the device closes the port: at once (0) or as a port that went away (1),
    # having saved every frame either way, and with no loss reported.
    case $status in
        0) grep -q "^veskar-cli: COM2: $frames frames in .*; nothing lost;" "$dir/cli.err.txt" ||
            fail "veskar-cli.exe: $(cat "$dir/cli.err.txt")" ;;
        1) grep -q "went away.*; $frames frames saved, the last with Seq $frames\$" \
            "$dir/cli.err.txt" || fail "veskar-cli.exe failed: $(cat "$dir/cli.err.txt")" ;;
        *) fail "veskar-cli.exe exited with $status: $(cat "$dir/cli.err.txt")" ;;
    esac

    local check
    check=$(cd "$dir" && "$TOOL" check log device.log "$1" "out.$1") || fail "$check"
    echo "$1 into veskar-cli.exe: $(rate_text "$dir")"
    echo "  check: $check"
    rm -f "$dir/out.$1" "$dir/device.log"
}

echo "== veskar-cli.exe under Wine ($(basename "$VESKAR_WINE")), full speed: $frames smallest" \
    "frames per run through a pseudo-terminal mapped as COM2 ($(load_text))"
run_format cat
for format in $formats; do
    run_format "$format"
done
echo "   ($(load_text) at the end)"
