#!/usr/bin/env bash
# CPU at the line rate: the simulated device sends the smallest frames (4 bytes, 5760 frames/s,
# the most the line carries) through a pseudo-terminal for a while, veskar-cli monitors the port
# into a file, and the share of one core that veskar-cli used is printed (user + system time over
# its run), with its wake-ups and memory. Every frame is checked against the device's log.
#
# usage: bench/cli/line_rate_cpu.sh [--seconds S] [--format F] [--out DIR]
#   --seconds S  how long the device sends (default 60)
#   --format F   veskar-cli's output format (default xls)
#   --out DIR    the device log and output (default build/bench/cli-bench/line_rate)
set -euo pipefail
# shellcheck source=bench/cli/common.sh
source "$(dirname "$0")/common.sh"

seconds=60
format=xls
out=$build/cli-bench/line_rate
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --format) format=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        *) sed -n '2,11p' "$0" >&2; exit 2 ;;
    esac
done
require_programs
mkdir -p "$out"
cd "$out"
rm -f pty

echo "== line rate: smallest frames for $seconds s, veskar-cli monitor into $format ($(load_text))"
start_child "$SIMDEVICE" --scenario smallest --rate line --duration "$seconds" --link pty \
    --log device.log --quiet-end 200 >/dev/null 2>device.err
device=${children[-1]}
wait_for_path pty 10
start_child "$TOOL" measure cli.rep --sample-ms 1000 -- "$CLI" monitor pty --format "$format" \
    -o "out.$format" 2>cli.err
cli=${children[-1]}
wait_child "$device"
wait_or_interrupt "$cli" 10
frames=$(device_figure device.err frames)
cli_ended_cleanly cli.err "$status" "$frames"
check=$("$TOOL" check log device.log "$format" "out.$format") || fail "$check"

cpu=$(cpu_seconds cli.rep)
elapsed=$(report_value cli.rep elapsed)
device_seconds=$(device_figure device.err seconds)
echo "device: $frames frames in $device_seconds s = $(fmt %.3f "$frames / $device_seconds / $LINE_MAX_FRAMES") x the line rate"
echo "check: $check"
echo "veskar-cli: CPU $cpu s (user $(report_value cli.rep user), sys $(report_value cli.rep sys))" \
    "over $(fmt %.1f "$elapsed") s = $(fmt %.2f "100 * $cpu / $elapsed") % of one core;" \
    "$(fmt %.2f "$cpu / $frames * 1e6") us per frame"
echo "  wake-ups: $(fmt %.0f "$(report_value cli.rep voluntary_switches) / $elapsed") voluntary" \
    "context switches a second (both threads)"
echo "  memory: peak (max RSS) $(fmt %.1f "$(report_value cli.rep maxrss_kb) / 1024") MB;" \
    "sampled every second: $(rss_range cli.rep)"
echo "   ($(load_text) at the end)"
