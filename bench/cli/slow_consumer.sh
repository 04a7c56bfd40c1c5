#!/usr/bin/env bash
# A slow consumer: the simulated device sends the smallest frames at the line rate (5760 frames/s)
# for a while, veskar-cli monitors the port into a pipe whose reader takes a tenth of what is
# written, then drains the rest. Checks that nothing was lost (every frame once and in order
# against the device's log, no loss reported on standard error) and that the device was never
# held up (it sent the frames of its whole schedule in about the scheduled time), and prints
# veskar-cli's memory, which holds the backlog meanwhile.
#
# usage: bench/cli/slow_consumer.sh [--seconds S] [--out DIR]
#   --seconds S  how long the device sends and the reader stays slow (default 60)
#   --out DIR    the device log and output (default build/bench/cli-bench/slow_consumer)
set -euo pipefail
# shellcheck source=bench/cli/common.sh
source "$(dirname "$0")/common.sh"

seconds=60
out=$build/cli-bench/slow_consumer
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        *) sed -n '2,12p' "$0" >&2; exit 2 ;;
    esac
done
require_programs
mkdir -p "$out"
cd "$out"
rm -f pty pipe
mkfifo pipe

# An xls row of the smallest frame is 24-26 bytes at these Seq numbers ("123456<TAB>14:03:07<TAB>1
# <TAB>S<50:w><LF>"); the reader takes a tenth of the rows' rate.
read_rate=$(fmt %.0f "$LINE_MAX_FRAMES * 26 / 10")

echo "== slow consumer: $seconds s at the line rate into a pipe read at $read_rate bytes/s ($(load_text))"
# The FIFO is opened inside each child: opening one end blocks until the other end is open.
start_child sh -c 'exec "$@" <pipe >slow.txt' sh \
    "$TOOL" slow-read out.xls --rate "$read_rate" --seconds "$seconds"
reader=${children[-1]}
start_child "$SIMDEVICE" --scenario smallest --rate line --duration "$seconds" --link pty \
    --log device.log --quiet-end 200 >/dev/null 2>device.err
device=${children[-1]}
wait_for_path pty 10
start_child sh -c 'exec "$@" >pipe 2>cli.err' sh \
    "$TOOL" measure cli.rep --sample-ms 1000 -- "$CLI" monitor pty
cli=${children[-1]}
wait_child "$device"
wait_or_interrupt "$cli" 60
frames=$(device_figure device.err frames)
cli_ended_cleanly cli.err "$status" "$frames"
wait_child "$reader"
check=$("$TOOL" check log device.log xls out.xls) || fail "$check"

device_seconds=$(device_figure device.err seconds)
scheduled=$(fmt %.0f "$seconds * $LINE_MAX_FRAMES")
written_rate=$(fmt %.0f "$(stat -c %s out.xls) / $device_seconds")
slow_rate=$(sed -n 's/.*(\([0-9]*\) bytes\/s).*/\1/p' slow.txt)
echo "device: $frames frames (schedule: $scheduled) in $device_seconds s (scheduled $seconds s):" \
    "$(fmt %.4f "$frames / $scheduled") of its schedule," \
    "$(fmt %+.3f "$device_seconds - $seconds") s late$(
        [ "$(fmt %d "($frames < 0.995 * $scheduled || $device_seconds > $seconds + 1)")" = 0 ] ||
            echo ": HELD UP")"
echo "output: $written_rate bytes/s written over the device's time, read at $slow_rate bytes/s" \
    "($(fmt %.1f "$written_rate / $slow_rate") x slower); $(cat slow.txt)"
echo "check: $check; no loss reported"
echo "veskar-cli: CPU $(cpu_seconds cli.rep) s; memory: peak (max RSS)" \
    "$(fmt %.1f "$(report_value cli.rep maxrss_kb) / 1024") MB; sampled every second: $(rss_range cli.rep)"
echo "   ($(load_text) at the end)"
