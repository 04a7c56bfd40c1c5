#!/usr/bin/env bash
# Decoding's cost in convert: a long recording of simdevice's board scenario (a frame log with
# microsecond times, as `record --time us` writes it) converted to xls and jsonl with and without
# --devices examples/board.toml, to /dev/null. Prints frames per second of each conversion as a
# multiple of the line maximum (5760 frames/s, the smallest frames at 230400 baud) and of the
# board's own line maximum (its frames at 230400 baud, "HDR" before each), and the ratio of the
# decoding conversion's time to the plain one's (elapsed and CPU). The rates per CPU second
# (user + system) are steadier than the elapsed ones on a shared machine.
#
# usage: bench/cli/decode_convert.sh [--frames N] [--rounds R] [--out DIR]
#   --frames N   frames of the recording (default 2000000)
#   --rounds R   runs of each, the best one counts (default 3)
#   --out DIR    the recording (kept for the next run; default build/bench/cli-bench/decode)
set -euo pipefail
# shellcheck source=bench/cli/common.sh
source "$(dirname "$0")/common.sh"

frames=2000000
rounds=3
out=$build/cli-bench/decode
while [ $# -gt 0 ]; do
    case $1 in
        --frames) frames=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        *) sed -n '2,13p' "$0" >&2; exit 2 ;;
    esac
done
require_programs
mkdir -p "$out"
out=$(cd "$out" && pwd)
map=$repo/examples/board.toml

# The recording, made once and kept: the board's raw stream, then its frame log.
raw=$out/board-$frames.raw
log=$out/board-$frames.xls
if [ ! -s "$log" ]; then
    "$TOOL" gen-raw "$raw" --frames "$frames" --scenario board >/dev/null
    "$CLI" convert "$raw" --time us -o "$log" -q || fail "cannot make $log"
    rm -f "$raw"
fi
cat "$log" >/dev/null # into the page cache
rows=$(($(wc -l <"$log") - 1))
bytes=$(stat -c %s "$log")
# The board's frames on the line: each row's Len bytes and "HDR".
line_bytes=$(awk -F'\t' 'NR > 1 { sum += $3 + 3 } END { printf "%.0f", sum }' "$log")
board_line_max=$(fmt %f "23040 * $rows / $line_bytes")

# best_run FORMAT [ARGS...]: sets `best` (elapsed) and `best_cpu` (user + system) over the rounds.
best_run() {
    local round seconds format=$1
    shift
    best=""
    for ((round = 0; round < rounds; round++)); do
        "$TOOL" measure "$out/cli.rep" -- "$CLI" convert "$log" --format "$format" -o /dev/null \
            -q "$@" || fail "veskar-cli failed on $log"
        seconds=$(report_value "$out/cli.rep" elapsed)
        if [ -z "$best" ] || [ "$(fmt %d "($seconds < $best)")" = 1 ]; then
            best=$seconds
            best_cpu=$(cpu_seconds "$out/cli.rep")
        fi
    done
}

row() { # row FORMAT DECODING SECONDS CPU
    printf '%-6s %-10s %7.3f %7.3f %9.3f %8.0f %9.0f %9.0f %10.0f\n' "$1" "$2" "$3" "$4" \
        "$(fmt %f "$rows / $3 / 1e6")" "$(fmt %f "$rows / $3 / $LINE_MAX_FRAMES")" \
        "$(fmt %f "$rows / $3 / $board_line_max")" "$(fmt %f "$rows / $4 / $LINE_MAX_FRAMES")" \
        "$(fmt %f "$rows / $4 / $board_line_max")"
}

echo "== convert of a board recording with and without decoding ($(load_text)); best of $rounds"
echo "   $rows frames, $(fmt %.0f "$bytes / 1e6") MB of frame log; the board's line maximum" \
    "$(fmt %.0f "$board_line_max") frames/s"
printf '%-6s %-10s %7s %7s %9s %8s %9s %9s %10s\n' format decoding "s" "CPU s" "Mframes/s" \
    "x 5760/s" "x board/s" "x5760/CPU" "xboard/CPU"
for format in xls jsonl; do
    best_run "$format"
    plain=$best plain_cpu=$best_cpu
    row "$format" off "$plain" "$plain_cpu"
    best_run "$format" --devices "$map"
    row "$format" board.toml "$best" "$best_cpu"
    echo "       decoding costs $(fmt %.2f "$best / $plain")x the plain convert" \
        "($(fmt %.2f "$best_cpu / $plain_cpu")x in CPU time)"
done
rm -f "$out/cli.rep"
echo "   ($(load_text) at the end)"
