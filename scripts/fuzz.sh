#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer, AddressSanitizer and UBSan, and runs each for a fixed
# time from its committed seed corpus. Exits non-zero on any crash or broken invariant; prints
# each target's executions, rate and last status.
#   scripts/fuzz.sh [seconds] [target...]     (default: 60 s, every target)
# Targets:
#   scanner        the capture core: CaptureBuffer, FrameScanner, FormatFrameRow, tick by tick,
#                  with handler faults and frames beyond the 64 KiB bound (a few hundred runs/s)
#   scanner_fast   CaptureBuffer and FrameScanner on small inputs, each tick compared with the
#                  plain reference scanner as it runs (tens of thousands of runs/s)
#   cli_options    veskar-cli's command line
#   decoder        the frame decoder: random device maps and random frame sequences
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scanner scanner_fast cli_options decoder)
out=build/fuzz
mkdir -p "$out/artifacts"

sources_of() {
    case "$1" in
        scanner)
            echo fuzz/scanner_fuzzer.cpp capture/capture_buffer.cpp capture/frame_scanner.cpp \
                capture/frame_row.cpp capture/calendar.cpp
            ;;
        scanner_fast)
            echo fuzz/scanner_fast_fuzzer.cpp capture/capture_buffer.cpp capture/frame_scanner.cpp
            ;;
        cli_options)
            echo fuzz/cli_options_fuzzer.cpp cli/options.cpp cli/session/frame_filter.cpp \
                cli/output/frame_output.cpp cli/output/formats.cpp cli/output/output_file.cpp \
                cli/output/posix_system_file.cpp cli/output/time_text.cpp cli/read_back/log_clock.cpp \
                cli/output/stats_report.cpp cli/session/capture_stats.cpp \
                cli/output/decoded_text.cpp cli/output/pcapng_format.cpp capture/frame_row.cpp \
                capture/calendar.cpp logs/log_file_format.cpp decode/*.cpp
            ;;
        decoder)
            echo fuzz/decoder_fuzzer.cpp decode/*.cpp
            ;;
        *)
            echo "fuzz: unknown target $1" >&2
            exit 2
            ;;
    esac
}

# The committed seeds of a target; the working corpus grows in the build dir.
seeds_of() {
    case "$1" in
        scanner) echo fuzz/corpus ;;
        *) echo "fuzz/$1_corpus" ;;
    esac
}

# The longest input libFuzzer makes; the fast scanner target stays fast by staying small.
max_len_of() {
    case "$1" in
        scanner_fast) echo 1024 ;;
        *) echo 8192 ;;
    esac
}

build() {  # target
    local binary="$out/$1_fuzzer" sources
    local headers=(capture/*.h cli/*.h cli/*/*.h logs/*.h decode/*.h fuzz/*.h tests/native/support/*.h)
    read -r -a sources <<<"$(sources_of "$1")"
    if [ ! -x "$binary" ] || [ -n "$(find "${sources[@]}" "${headers[@]}" -newer "$binary")" ]; then
        echo "building $binary"
        clang++ -std=c++20 -O2 -g -Wall -Wextra -Werror -I. \
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
            "${sources[@]}" -o "$binary"
    fi
}

run() {  # target
    local binary="$out/$1_fuzzer" log="$out/$1-last-run.log" status=0 start elapsed
    mkdir -p "$out/$1-corpus"
    start=$(date +%s)
    "$binary" -max_total_time="$seconds" -print_final_stats=1 -max_len="$(max_len_of "$1")" \
        -artifact_prefix="$out/artifacts/$1-" "$out/$1-corpus" "$(seeds_of "$1")" \
        >"$log" 2>&1 || status=$?
    elapsed=$(($(date +%s) - start))
    local last execs rate
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz: ${execs:-?} executions in ${elapsed} s (${rate:-?}/s): $1"
    echo "fuzz $1: last status: ${last:-none}"
    if [ "$status" -ne 0 ]; then
        echo "fuzz $1: FAILED (exit $status); log follows" >&2
        tail -n 60 "$log" >&2
        return "$status"
    fi
}

for target in "${targets[@]}"; do build "$target"; done
for target in "${targets[@]}"; do run "$target"; done
