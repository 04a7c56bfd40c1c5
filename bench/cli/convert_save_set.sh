#!/usr/bin/env bash
# convert of a Save set: a frame log set as veskar.exe's Save writes it (the header line at the
# top of every file, 65534 rows a file) read back by `veskar-cli convert BASE_0.xls` into pcap and
# jsonl, against the offline decode of the same frames from a raw capture
# (`veskar-cli monitor RAW --format F`). Prints rows per second of each and the ratio of the
# elapsed times (convert / monitor), best of the rounds; every output is checked frame by frame
# against the raw stream.
#
# The raw stream comes from `cli_bench_tool gen-raw`; the set from decoding it into one xls file
# with veskar-cli (whose rows are veskar.exe's, byte for byte) and cutting that into the files of
# a Save set.
#
# usage: bench/cli/convert_save_set.sh [--rows N] [--scenario mixed|smallest] [--rounds R]
#                                      [--formats "pcap jsonl"] [--out DIR]
#   --rows N       rows of the set (default 200000)
#   --scenario S   mixed: 1 to 32 data bytes a frame (default); smallest: the address byte alone
#   --rounds R     runs of each, the best one counts (default 5)
#   --out DIR      the set, the raw file and the outputs (default build/bench/cli-bench/convert)
set -euo pipefail
# shellcheck source=bench/cli/common.sh
source "$(dirname "$0")/common.sh"

rows=200000
scenario=mixed
rounds=5
formats="pcap jsonl"
out=$build/cli-bench/convert
while [ $# -gt 0 ]; do
    case $1 in
        --rows) rows=$2; shift 2 ;;
        --scenario) scenario=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --formats) formats=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        *) sed -n '2,20p' "$0" >&2; exit 2 ;;
    esac
done
require_programs
mkdir -p "$out"
out=$(cd "$out" && pwd)
raw=$out/$scenario-$rows.raw
set_dir=$out/$scenario-$rows-save

# make_save_set: the raw stream and the Save set of its frames, made once and kept.
make_save_set() {
    if [ -s "$raw" ] && [ -s "$set_dir/save_0.xls" ]; then
        return
    fi
    "$TOOL" gen-raw "$raw" --frames "$rows" --scenario "$scenario" >/dev/null
    rm -rf "$set_dir"
    mkdir -p "$set_dir"
    "$CLI" monitor "$raw" -o "$set_dir/all.xls" -q
    tail -n +2 "$set_dir/all.xls" | split -l 65534 -d -a 3 - "$set_dir/part_"
    local part number=0
    for part in "$set_dir"/part_*; do
        { printf 'Seq\tTime\tLen\tData\n'; cat "$part"; } >"$set_dir/save_$number.xls"
        rm "$part"
        number=$((number + 1))
    done
    rm "$set_dir/all.xls"
}

# best_run OUTPUT COMMAND...: sets `best` to the best elapsed seconds over the rounds and `cpu` to
# the user + system seconds of that round.
best_run() {
    local output=$1 round seconds
    shift
    best=""
    for ((round = 0; round < rounds; round++)); do
        rm -f "$output"
        "$TOOL" measure "$out/run.rep" -- "$@" || fail "$* failed"
        seconds=$(report_value "$out/run.rep" elapsed)
        if [ -z "$best" ] || [ "$(fmt %d "($seconds < $best)")" = 1 ]; then
            best=$seconds
            cpu=$(cpu_seconds "$out/run.rep")
        fi
    done
}

check_output() { # check_output FORMAT FILE
    "$TOOL" check raw "$raw" "$1" "$2" >/dev/null || fail "$("$TOOL" check raw "$raw" "$1" "$2")"
}

make_save_set
cat "$raw" "$set_dir"/save_*.xls >/dev/null # into the page cache
files=$(find "$set_dir" -name 'save_*.xls' | wc -l)
set_bytes=$(cat "$set_dir"/save_*.xls | wc -c)
echo "== convert of a Save set ($(load_text)); best of $rounds"
echo "   $rows $scenario rows in $files files ($(fmt %.1f "$set_bytes / 1e6") MB, a header in" \
    "each), the same frames as a raw capture of $(fmt %.1f "$(stat -c %s "$raw") / 1e6") MB"
printf '%-6s %12s %9s %12s %12s %9s %12s %7s\n' format "convert s" "CPU s" "rows/s" \
    "monitor s" "CPU s" "frames/s" ratio
for format in $formats; do
    output=$out/out.$format
    best_run "$output" "$CLI" convert "$set_dir/save_0.xls" --format "$format" -o "$output" -q
    convert_best=$best convert_cpu=$cpu
    check_output "$format" "$output"
    best_run "$output" "$CLI" monitor "$raw" --format "$format" -o "$output" -q
    check_output "$format" "$output"
    printf '%-6s %12.4f %9.3f %12.0f %12.4f %9.3f %12.0f %7.2f\n' "$format" "$convert_best" \
        "$convert_cpu" "$(fmt %f "$rows / $convert_best")" "$best" "$cpu" \
        "$(fmt %f "$rows / $best")" "$(fmt %f "$convert_best / $best")"
    rm -f "$output"
done
rm -f "$out/run.rep"
echo "   every output checked: every frame once and in order, Len and bytes as in the raw file"
echo "   ($(load_text) at the end)"
