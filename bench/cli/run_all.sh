#!/usr/bin/env bash
# All veskar-cli benchmarks, one after the other, with their figures on standard output:
# live at full speed, CPU at the line rate, offline decode, a slow consumer. About five minutes;
# --quick runs each briefly (well under a minute in all) to see that they work.
#
# usage: bench/cli/run_all.sh [--quick]
# (build first: cmake --preset bench && cmake --build --preset bench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --quick ]; then
    live=(--frames 1000000) line=(--seconds 5) offline=(--mb 20 --mixed-mb 10 --rounds 1)
    slow=(--seconds 5)
elif [ $# -eq 0 ]; then
    live=() line=() offline=() slow=()
else
    sed -n '2,7p' "$0" >&2
    exit 2
fi

started=$SECONDS
"$here/live_max.sh" "${live[@]}"
echo
"$here/line_rate_cpu.sh" "${line[@]}"
echo
"$here/offline_decode.sh" "${offline[@]}"
echo
"$here/slow_consumer.sh" "${slow[@]}"
echo
echo "all veskar-cli benchmarks in $((SECONDS - started)) s"
