#!/usr/bin/env bash
# Offline decode: a raw capture file (the device's byte stream, as `--raw` keeps it) decoded by
# veskar-cli into each output format, to /dev/null and to a file on the same disk. Prints the
# input rate (MB/s), frames per second as a multiple of the line maximum (5760 frames/s), and the
# ratio of veskar-cli's time to a bare loop that writes the same output bytes in the same write
# sizes (taken from strace of veskar-cli, where strace is installed; else 4 MiB writes) to the
# same destination: what the decoding and formatting add over the writing itself.
#
# Columns: the input rate over veskar-cli's elapsed time, frames per second over it, that as a
# multiple of 5760, the elapsed and CPU (user + system) seconds, frames per CPU second as a
# multiple of 5760 (steadier than the elapsed time on a shared machine), the bare loop's time and
# the ratio of the two elapsed times.
#
# usage: bench/cli/offline_decode.sh [--mb MB] [--mixed-mb MB] [--formats "xls csv jsonl pcap"]
#                                    [--rounds R] [--no-check] [--out DIR]
#   --mb MB        size of the raw file of smallest frames (default 200; 4 bytes a frame)
#   --mixed-mb MB  size of a raw file of 1 to 32 data bytes a frame (default 200; 0 skips it)
#   --rounds R     runs of each, the best one counts (default 2)
#   --no-check     skip checking each output against the raw file frame by frame
#   --out DIR      the raw files and outputs (default build/bench/cli-bench/offline); the outputs
#                  are deleted after each step, the raw files kept for the next run
set -euo pipefail
# shellcheck source=bench/cli/common.sh
source "$(dirname "$0")/common.sh"

mb=200
mixed_mb=200
formats="xls csv jsonl pcap"
rounds=2
check=1
out=$build/cli-bench/offline
while [ $# -gt 0 ]; do
    case $1 in
        --mb) mb=$2; shift 2 ;;
        --mixed-mb) mixed_mb=$2; shift 2 ;;
        --formats) formats=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --no-check) check=""; shift ;;
        --out) out=$2; shift 2 ;;
        *) sed -n '2,24p' "$0" >&2; exit 2 ;;
    esac
done
require_programs
mkdir -p "$out"
out=$(cd "$out" && pwd)

# raw_file SCENARIO MB BYTES_PER_FRAME: the raw stream, made once and kept, with its frame count
# beside it (RAW.frames).
raw_file() {
    local file=$out/$1-$2MB.raw frames
    frames=$(fmt %.0f "$2 * 1e6 / $3")
    if [ ! -s "$file" ] || [ ! -s "$file.frames" ]; then
        "$TOOL" gen-raw "$file" --frames "$frames" --scenario "$1" >/dev/null
        echo "$frames" >"$file.frames"
    fi
    cat "$file" >/dev/null # into the page cache, so that the runs read memory, not the disk
    echo "$file"
}

# best_cli_run RAW FORMAT DEST: sets `best` to the best elapsed time of veskar-cli over the rounds
# and `cli_cpu` to the user + system seconds of that round.
best_cli_run() {
    local round seconds
    best=""
    for ((round = 0; round < rounds; round++)); do
        [ "$3" = /dev/null ] || rm -f "$3"
        sync
        "$TOOL" measure "$out/cli.rep" -- "$CLI" monitor "$1" --format "$2" -o "$3" -q ||
            fail "veskar-cli failed on $1"
        seconds=$(report_value "$out/cli.rep" elapsed)
        if [ -z "$best" ] || [ "$(fmt %d "($seconds < $best)")" = 1 ]; then
            best=$seconds
            cli_cpu=$(cpu_seconds "$out/cli.rep")
        fi
    done
}

# write_sizes RAW FORMAT: the sizes of veskar-cli's writes to its output file, one a line.
write_sizes() {
    if ! command -v strace >/dev/null; then
        return
    fi
    strace -f -qq -e trace=write -o "$out/strace.txt" \
        "$CLI" monitor "$1" --format "$2" -o "$out/strace.out" -q
    sed -n 's/^[0-9]* *write(\([0-9]*\), .*) = \([0-9]*\)$/\1 \2/p' "$out/strace.txt" |
        awk '$1 > 2 { print $2 }'
    rm -f "$out/strace.txt" "$out/strace.out"
}

# bare_seconds SOURCE DEST: the best time of the bare write loop.
bare_seconds() {
    local sizes=(--chunk 4194304)
    [ -s "$out/sizes.txt" ] && sizes=(--sizes "$out/sizes.txt")
    [ "$2" = /dev/null ] || rm -f "$2"
    sync
    "$TOOL" write-loop "$1" "$2" "${sizes[@]}" --rounds "$rounds" |
        sed -n 's/.*best of [0-9]* rounds \([0-9.]*\) s.*/\1/p'
}

row() { # row FORMAT SCENARIO DEST RAW_BYTES FRAMES OUT_BYTES CLI_SECONDS BARE_SECONDS
    printf '%-6s %-9s %-10s %8.1f %10.2f %9.0f %8.3f %7.2f %9.0f %9.5f %8.3g\n' "$1" "$2" "$3" \
        "$(fmt %f "$4 / $7 / 1e6")" "$(fmt %f "$5 / $7 / 1e6")" "$(fmt %f "$5 / $7 / $LINE_MAX_FRAMES")" \
        "$7" "$cli_cpu" "$(fmt %f "$5 / $cli_cpu / $LINE_MAX_FRAMES")" "$8" "$(fmt %f "$7 / $8")"
}

decode() { # decode SCENARIO RAW FORMAT
    local output=$out/out.$3 raw_bytes frames out_bytes to_file file_cpu check_text=""
    raw_bytes=$(stat -c %s "$2")
    frames=$(cat "$2.frames")
    best_cli_run "$2" "$3" "$output"
    to_file=$best
    file_cpu=$cli_cpu
    out_bytes=$(stat -c %s "$output")
    if [ -n "$check" ]; then
        check_text=$("$TOOL" check raw "$2" "$3" "$output") || fail "$check_text"
        check_text="checked: every frame once and in order, Len and bytes as in the raw file"
    fi
    write_sizes "$2" "$3" >"$out/sizes.txt"
    best_cli_run "$2" "$3" /dev/null
    row "$3" "$1" /dev/null "$raw_bytes" "$frames" "$out_bytes" "$best" \
        "$(bare_seconds "$output" /dev/null)"
    cli_cpu=$file_cpu
    row "$3" "$1" file "$raw_bytes" "$frames" "$out_bytes" "$to_file" \
        "$(bare_seconds "$output" "$out/bare.$3")"
    echo "       $frames frames; output $(fmt %.0f "$out_bytes / 1e6") MB in" \
        "$(wc -l <"$out/sizes.txt") writes${check_text:+; $check_text}"
    rm -f "$output" "$out/bare.$3"
}

echo "== offline decode of raw capture files ($(load_text)); best of $rounds"
printf '%-6s %-9s %-10s %8s %10s %9s %8s %7s %9s %9s %8s\n' format scenario dest "MB/s in" \
    "Mframes/s" "x 5760/s" "cli s" "cli CPU" "x5760/CPU" "bare s" ratio
scenarios=("smallest $(raw_file smallest "$mb" 4)")
[ "$mixed_mb" = 0 ] || scenarios+=("mixed $(raw_file mixed "$mixed_mb" 20.5)")
for scenario in "${scenarios[@]}"; do
    read -r name raw <<<"$scenario"
    for format in $formats; do
        decode "$name" "$raw" "$format"
    done
done
rm -f "$out/cli.rep" "$out/sizes.txt"
echo "   ($(load_text) at the end)"
