#!/usr/bin/env bash
# veskar-extcap at full speed into tshark: the simulated device sends the smallest frames
# (4 bytes) as fast as a pseudo-terminal takes them, and tshark captures them through
# veskar-extcap (in a personal extcap folder of a throw-away configuration) into a pcapng file
# until it has every frame. Every packet tshark wrote is checked against the device's frame log
# (the bytes, in order, nothing lost or twice), and the figures are printed: frames per second
# end to end (tshark's start until it has written the last frame and ended, its own start-up of
# about a second included) and how fast veskar-extcap's reader emptied the pseudo-terminal, each
# as a multiple of the line maximum (5760 frames/s); veskar-extcap's CPU time per frame and its
# peak memory. Then tshark's own ceiling: the same frames as a pcapng file of veskar-cli's, poured
# into `tshark -i -` from the page cache, with the same -c and -w (dumpcap reads a pipe with two
# system calls a packet, so this is what any capture program can reach through it here).
#
# usage: bench/cli/extcap_max.sh [--frames N] [--quiet-ms MS] [--out DIR] [--keep]
#   --frames N     frames (default 3000000)
#   --quiet-ms MS  veskar-extcap's quiet time (default 1000, as live_max.sh and for its reason)
#   --out DIR      where the logs and the capture go (default build/bench/cli-bench/extcap_max)
#   --keep         keep the device log and the capture after the run
set -euo pipefail
# shellcheck source=bench/cli/common.sh
source "$(dirname "$0")/common.sh"

frames=3000000
quiet_ms=1000
out=$build/cli-bench/extcap_max
keep=""
while [ $# -gt 0 ]; do
    case $1 in
        --frames) frames=$2; shift 2 ;;
        --quiet-ms) quiet_ms=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        *) sed -n '2,19p' "$0" >&2; exit 2 ;;
    esac
done
require_programs
EXTCAP=$build/cli/extcap/veskar-extcap
[ -x "$EXTCAP" ] || fail "no $EXTCAP: cmake --build --preset bench --target veskar-extcap"
command -v tshark >/dev/null || fail "tshark is not installed"
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out/pty" "$out/capture.pcapng" "$out/extcap.rep"

# The extcap folder holds a wrapper that runs veskar-extcap under the meter; tshark's queries
# come first, the capture last, so the report left is the capture's.
config=$out/wireshark
mkdir -p "$config/extcap"
cat >"$config/extcap/veskar-extcap" <<EOF
#!/bin/sh
exec "$TOOL" measure "$out/extcap.rep" -- "$EXTCAP" "\$@"
EOF
chmod +x "$config/extcap/veskar-extcap"

echo "== veskar-extcap into tshark, full speed: $frames smallest frames through a" \
    "pseudo-terminal, --quiet-ms $quiet_ms ($(load_text))"
start_child "$SIMDEVICE" --scenario smallest --rate max --count "$frames" --link "$out/pty" \
    --log "$out/device.log" --quiet-end 2000 >/dev/null 2>"$out/device.err"
device=${children[-1]}
wait_for_path "$out/pty" 10
ticks_before=$(machine_ticks)
started=$(date +%s.%N)
WIRESHARK_CONFIG_DIR=$config tshark -q -i veskar -o "extcap.veskar.port:$out/pty" \
    -o "extcap.veskar.quietms:$quiet_ms" -c "$frames" -w "$out/capture.pcapng" \
    2>"$out/tshark.err" || fail "tshark failed: $(cat "$out/tshark.err")"
ended=$(date +%s.%N)
machine_busy=$(busy_share "$ticks_before" "$(machine_ticks)")
wait_child "$device"
# tshark has stopped veskar-extcap; its meter writes the report as it ends.
for _ in $(seq 100); do
    [ -s "$out/extcap.rep" ] && grep -q '^elapsed' "$out/extcap.rep" && break
    sleep 0.05
done

check=$(cd "$out" && "$TOOL" check log device.log pcapng capture.pcapng) || fail "$check"
seconds=$(fmt %.3f "$ended - $started")
device_seconds=$(device_figure "$out/device.err" seconds)
cpu=$(cpu_seconds "$out/extcap.rep")
echo "end to end (tshark's start to its end): $frames frames in $seconds s =" \
    "$(fmt %.2f "$frames / $seconds / 1e6") M frames/s =" \
    "$(fmt %.0f "$frames / $seconds / $LINE_MAX_FRAMES") x the line maximum"
echo "  the pseudo-terminal emptied by veskar-extcap's reader: $frames frames in" \
    "$device_seconds s = $(fmt %.0f "$frames / $device_seconds / $LINE_MAX_FRAMES") x the line" \
    "maximum; all CPUs $machine_busy % busy"
echo "  check: $check"
echo "  veskar-extcap CPU: $cpu s (user $(report_value "$out/extcap.rep" user)," \
    "sys $(report_value "$out/extcap.rep" sys)) = $(fmt %.0f "$cpu / $frames * 1e9") ns per" \
    "frame; one core's worth = $(fmt %.0f "$frames / $cpu / $LINE_MAX_FRAMES") x the line maximum"
echo "  veskar-extcap memory: peak (max RSS)" \
    "$(fmt %.1f "$(report_value "$out/extcap.rep" maxrss_kb) / 1024") MB"

# The ceiling: the same frames from a file, through the same pipe reader.
"$TOOL" gen-raw "$out/stream.raw" --frames "$frames" --scenario smallest >/dev/null
"$CLI" monitor "$out/stream.raw" --format pcapng -o "$out/stream.pcapng" -q
cat "$out/stream.pcapng" >/dev/null # into the page cache
started=$(date +%s.%N)
tshark -q -i - -c "$frames" -w "$out/from-file.pcapng" <"$out/stream.pcapng" \
    2>"$out/tshark-file.err" || fail "tshark failed: $(cat "$out/tshark-file.err")"
ended=$(date +%s.%N)
check=$(cd "$out" && "$TOOL" check raw stream.raw pcapng from-file.pcapng) || fail "$check"
ceiling=$(fmt %.3f "$ended - $started")
echo "tshark's ceiling, the same stream from a file into tshark -i -: $frames frames in" \
    "$ceiling s = $(fmt %.0f "$frames / $ceiling / $LINE_MAX_FRAMES") x the line maximum;" \
    "veskar-extcap's capture took $(fmt %.2f "$seconds / $ceiling") x that time"
echo "   ($(load_text) at the end)"
rm -f "$out/stream.raw" "$out/stream.pcapng" "$out/from-file.pcapng"
[ -n "$keep" ] || rm -f "$out/capture.pcapng" "$out/device.log"
