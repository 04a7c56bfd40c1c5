#!/usr/bin/env bash
# All veskar-cli benchmarks, one after the other, with their figures on standard output:
# live at full speed, CPU at the line rate, offline decode, a slow consumer, convert of a Save
# set, and veskar-extcap into tshark where tshark is installed. About five minutes; --quick runs each briefly (well under a minute in all) to see that
# they work.
#
# usage: bench/cli/run_all.sh [--quick]
# (build first: cmake --preset bench && cmake --build --preset bench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --quick ]; then
    live=(--frames 1000000) line=(--seconds 5) offline=(--mb 20 --mixed-mb 10 --rounds 1)
    slow=(--seconds 5) convert=(--rounds 2) extcap=(--frames 500000)
elif [ $# -eq 0 ]; then
    live=() line=() offline=() slow=() convert=() extcap=()
else
    sed -n '2,8p' "$0" >&2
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
"$here/convert_save_set.sh" "${convert[@]}"
echo
if command -v tshark >/dev/null; then
    "$here/extcap_max.sh" "${extcap[@]}"
    echo
fi
echo "all veskar-cli benchmarks in $((SECONDS - started)) s"
