#!/usr/bin/env bash
# Every program we ship is large-address-aware: the PE header of each, as objdump reads it,
# carries the flag, so that a 32-bit process may use up to 4 GB on 64-bit Windows.
#   large_address_aware_test.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift
status=0
for program in "$@"; do
    headers=$("$objdump" -p "$program")
    if grep -qx $'\tlarge address aware' <<<"$headers"; then
        echo "$(basename "$program"): large address aware"
    else
        echo "FAIL: $(basename "$program") is not large-address-aware:" \
            "$(grep -A4 '^Characteristics' <<<"$headers" | tr '\n\t' '  ')" >&2
        status=1
    fi
done
exit "$status"
