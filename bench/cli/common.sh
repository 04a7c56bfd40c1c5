# Shared by the veskar-cli benchmarks (sourced): the programs, child process cleanup, the
# simulated device on a pseudo-terminal, and the figures' arithmetic.
# shellcheck shell=bash disable=SC2034

readonly LINE_MAX_FRAMES=5760  # 23040 bytes/s in 4-byte frames

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VESKAR_BENCH_BUILD:-$repo/build/bench}
CLI=$build/cli/veskar-cli
SIMDEVICE=$build/tools/simdevice/simdevice
TOOL=$build/bench/cli/cli_bench_tool

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

require_programs() {
    local program
    for program in "$CLI" "$SIMDEVICE" "$TOOL"; do
        [ -x "$program" ] || fail "no $program: cmake --preset bench && cmake --build --preset bench"
    done
}

# Every background process a benchmark starts is registered here and ended on exit.
children=()
start_child() { # start_child COMMAND... (stdin, stdout and stderr as redirected by the caller)
    "$@" &
    children+=("$!")
}
end_children() {
    local pid
    for pid in "${children[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${children[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    children=()
}
trap end_children EXIT
trap 'exit 130' INT TERM

load_text() { # the 1-, 5- and 15-minute load averages and the number of CPUs
    echo "load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
}

wait_for_path() { # wait_for_path PATH SECONDS
    local tries=$(($2 * 20))
    while [ ! -e "$1" ] && [ "$tries" -gt 0 ]; do
        sleep 0.05
        tries=$((tries - 1))
    done
    [ -e "$1" ] || fail "$1 did not appear"
}

# Waits for a registered child and sets `status` to its exit status, without tripping `set -e`.
# (Not in a command substitution: a subshell cannot wait for its parent's children.)
status=0
wait_child() {
    status=0
    wait "$1" || status=$?
}

# report_value FILE KEY: a figure of a `cli_bench_tool measure` report.
report_value() { awk -v key="$2" '$1 == key { print $2 }' "$1"; }

# cpu_seconds FILE: user + system seconds from a measure report.
cpu_seconds() { awk '$1 == "user" || $1 == "sys" { sum += $2 } END { printf "%.3f", sum }' "$1"; }

# rss_range FILE: "first .. last, min-max" of the sampled resident memory, in MB.
rss_range() {
    awk '$1 == "rss_samples_kb" {
        if (NF < 2) { print "no samples"; exit }
        min = max = $2
        for (i = 2; i <= NF; i++) { if ($i < min) min = $i; if ($i > max) max = $i }
        printf "%.1f MB at the first sample, %.1f MB at the last, %.1f-%.1f MB over %d samples",
            $2 / 1024, $NF / 1024, min / 1024, max / 1024, NF - 1 }' "$1"
}

# device_figure FILE FIELD: from simdevice's summary line on standard error: frames, bytes,
# seconds.
device_figure() {
    sed -n 's/^simdevice: sent \([0-9]*\) frames ([0-9]* shown), \([0-9]*\) bytes in \([0-9.]*\) s.*/\1 \2 \3/p' "$1" |
        awk -v field="$2" '{ print (field == "frames" ? $1 : field == "bytes" ? $2 : $3) }'
}

# machine_ticks: "busy total" clock ticks of all CPUs so far (/proc/stat), to tell how busy the
# whole machine was during a run: the kernel's own work on a pseudo-terminal is no process's.
machine_ticks() { awk '$1 == "cpu" { total = 0; for (i = 2; i <= NF; i++) total += $i
    print total - $5 - $6, total }' /proc/stat; }
# busy_share "BEFORE" "AFTER": the share of all CPUs busy between two machine_ticks.
busy_share() {
    local before after
    read -ra before <<<"$1"
    read -ra after <<<"$2"
    fmt %.0f "100 * (${after[0]} - ${before[0]}) / (${after[1]} - ${before[1]})"
}

# fmt FORMAT EXPRESSION: one figure, e.g. fmt %.1f "frames / seconds / 5760".
fmt() { awk "BEGIN { printf \"$1\", $2 }" </dev/null; }

# wait_or_interrupt PID SECONDS: gives a child SECONDS to end by itself, then sends it SIGINT
# (veskar-cli's clean stop) and waits; sets `status`.
wait_or_interrupt() {
    local tries=$(($2 * 20))
    while kill -0 "$1" 2>/dev/null && [ "$tries" -gt 0 ]; do
        sleep 0.05
        tries=$((tries - 1))
    done
    kill -INT "$1" 2>/dev/null || true
    wait_child "$1"
}

# cli_ended_cleanly ERRFILE EXIT FRAMES: veskar-cli ended on Ctrl-C (0), or (1) because the
# device closed the pseudo-terminal after its last frame, having saved every frame; and it
# reported no loss.
cli_ended_cleanly() {
    if grep -qiE 'LOST|bytes lost|dropped by' "$1"; then
        fail "veskar-cli reported a loss: $(grep -iE 'LOST|bytes lost|dropped by' "$1" | head -3)"
    fi
    case $2 in
        0) ;;
        1) grep -q "went away.*; $3 frames saved, the last with Seq $3\$" "$1" ||
            fail "veskar-cli failed: $(cat "$1")" ;;
        *) fail "veskar-cli exited with $2: $(cat "$1")" ;;
    esac
}
