#!/usr/bin/env bash
# Live throughput at full speed: the simulated device sends the smallest frames (4 bytes) as fast
# as a pseudo-terminal takes them, and veskar-cli monitors that port into a file, once per output
# format. Every frame written is checked against the device's frame log (Seq from 1 without a
# gap, Len and bytes equal), and the figures are printed: frames per second end to end (from
# veskar-cli's start until it has written the last frame and ended) as a multiple of the line
# maximum (5760 frames/s), how fast its reader emptied the pseudo-terminal, veskar-cli's CPU time
# per frame, its peak and sampled memory. A first run into `cat` shows what the device and the
# pseudo-terminal manage without veskar-cli.
#
# usage: bench/cli/live_max.sh [--frames N] [--formats "xls pcap"] [--quiet-ms MS] [--out DIR]
#                              [--keep]
#   --frames N     frames per run (default 10000000)
#   --quiet-ms MS  veskar-cli's quiet time (default 1000, see below; veskar-cli's own is 10)
#   --out DIR      where the logs and outputs go (default build/bench/cli-bench/live_max)
#   --keep         keep the device logs and outputs (several hundred MB) after the run
# The quiet time: a pseudo-terminal hands its reader at most 4095 bytes a read, so reads end
# inside frames; on a busy machine the rest can come 10-30 ms later, while
# veskar-cli's reader waits in poll. That is a quiet line inside a frame, and veskar-cli closes
# the frame there. The smallest scenario has no quiet times at all, so the runs here use a quiet
# time that such delays do not reach; --quiet-ms 10 shows how often they cut a frame.
set -euo pipefail
# shellcheck source=bench/cli/common.sh
source "$(dirname "$0")/common.sh"

frames=10000000
formats="xls pcap"
quiet_ms=1000
out=$build/cli-bench/live_max
keep=""
while [ $# -gt 0 ]; do
    case $1 in
        --frames) frames=$2; shift 2 ;;
        --formats) formats=$2; shift 2 ;;
        --quiet-ms) quiet_ms=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        *) sed -n '2,21p' "$0" >&2; exit 2 ;;
    esac
done
require_programs
mkdir -p "$out"

# start_device DIR: the device on a new pseudo-terminal linked as DIR/pty, run under the meter.
# It closes the pseudo-terminal once the reader has taken every byte: that ends veskar-cli as soon
# as it has written what it read (it flushes the last frame on the hang-up).
start_device() {
    rm -f "$1/pty"
    start_child "$TOOL" measure "$1/device.rep" -- "$SIMDEVICE" --scenario smallest --rate max \
        --count "$frames" --link "$1/pty" --log "$1/device.log" --quiet-end 0 \
        >/dev/null 2>"$1/device.err"
    device=${children[-1]}
    wait_for_path "$1/pty" 10
    ticks_before=$(machine_ticks)
}

# The device's end, and how busy both CPUs were meanwhile.
wait_for_device() {
    wait_child "$device"
    machine_busy=$(busy_share "$ticks_before" "$(machine_ticks)")
}

rate_text() { # rate_text SECONDS: the frames of a run in that time, as a rate
    echo "$frames frames in $1 s = $(fmt %.2f "$frames / $1 / 1e6") M frames/s =" \
        "$(fmt %.0f "$frames / $1 / $LINE_MAX_FRAMES") x the line maximum"
}

device_rate_text() { # device_rate_text DIR: the device's time, first byte until the reader had the last
    local sent
    sent=$(device_figure "$1/device.err" frames)
    [ "$sent" = "$frames" ] || fail "the device sent ${sent:-no} frames, not $frames"
    echo "$(rate_text "$(device_figure "$1/device.err" seconds)");" \
        "device CPU $(cpu_seconds "$1/device.rep") s; all CPUs $machine_busy % busy"
}

run_into_cat() {
    local dir=$out/cat
    mkdir -p "$dir"
    start_device "$dir"
    start_child cat "$dir/pty" >/dev/null 2>&1
    local reader=${children[-1]}
    wait_for_device
    wait_or_interrupt "$reader" 5
    echo "device into cat:  $(device_rate_text "$dir")"
}

run_into_cli() { # run_into_cli FORMAT
    local dir=$out/$1
    mkdir -p "$dir"
    start_device "$dir"
    start_child "$TOOL" measure "$dir/cli.rep" --sample-ms 200 -- "$CLI" monitor "$dir/pty" \
        --format "$1" --quiet-ms "$quiet_ms" -o "$dir/out.$1" 2>"$dir/cli.err"
    local cli=${children[-1]}
    wait_for_device
    wait_or_interrupt "$cli" 10
    cli_ended_cleanly "$dir/cli.err" "$status" "$frames"

    local check cpu seconds
    check=$(cd "$dir" && "$TOOL" check log device.log "$1" "out.$1") || fail "$check;" \
        "veskar-cli: $(grep -o '[0-9]* outside any frame' "$dir/cli.err") (bytes in no frame: a" \
        "gap of $quiet_ms ms or more in the delivery cut a frame)"
    cpu=$(cpu_seconds "$dir/cli.rep")
    seconds=$(fmt %.3f "$(report_value "$dir/cli.rep" elapsed)")
    echo "$1 into veskar-cli, end to end: $(rate_text "$seconds")"
    echo "  the pseudo-terminal emptied by veskar-cli's reader: $(device_rate_text "$dir")"
    echo "  check: $check"
    echo "  veskar-cli CPU: $cpu s (user $(report_value "$dir/cli.rep" user)," \
        "sys $(report_value "$dir/cli.rep" sys)) = $(fmt %.0f "$cpu / $frames * 1e9") ns per frame," \
        "$(fmt %.0f "100 * $cpu / $seconds") % of one core over its run; one core's" \
        "worth = $(fmt %.0f "$frames / $cpu / $LINE_MAX_FRAMES") x the line maximum"
    echo "  veskar-cli memory: peak (max RSS) $(fmt %.1f "$(report_value "$dir/cli.rep" maxrss_kb) / 1024") MB;" \
        "sampled every 200 ms: $(rss_range "$dir/cli.rep")"
    [ -n "$keep" ] || rm -f "$dir/out.$1" "$dir/device.log"
}

echo "== live, full speed: $frames smallest frames per run through a pseudo-terminal," \
    "--quiet-ms $quiet_ms ($(load_text))"
run_into_cat
for format in $formats; do
    run_into_cli "$format"
done
[ -n "$keep" ] || rm -f "$out/cat/device.log"
echo "   ($(load_text) at the end)"
