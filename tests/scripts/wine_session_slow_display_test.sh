#!/usr/bin/env bash
# A first start of Xvfb on a freshly set-up machine is slow (the keyboard map is compiled, the
# fonts are scanned). Here a stand-in Xvfb first on PATH sleeps a few seconds before it starts
# the real one, which only then writes its display number: scripts/wine-session.sh must wait for
# it, run its command on that display (xdpyinfo reaches it) and say how long it waited.
set -euo pipefail
readonly DELAY_SECONDS=5
root=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

real_xvfb=$(command -v Xvfb) || { echo "SKIP: no Xvfb (scripts/setup.sh installs it)"; exit 77; }
command -v xdpyinfo >/dev/null || { echo "SKIP: no xdpyinfo (x11-utils)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/Xvfb" <<STAND_IN
#!/bin/sh
sleep $DELAY_SECONDS
exec "$real_xvfb" "\$@"
STAND_IN
chmod +x "$work/bin/Xvfb"

# Without --keep-display the session always starts its own display, whatever DISPLAY says.
PATH="$work/bin:$PATH" "$root/scripts/wine-session.sh" sh -c 'xdpyinfo -display "$DISPLAY"' \
    >"$work/out" 2>"$work/err" ||
    fail "the session did not start behind a slow Xvfb: $(cat "$work/err")"
grep -q '^name of display:' "$work/out" || fail "the session's command found no display"

# The decimal sign follows the locale.
waited=$(sed -n 's/^wine-session: Xvfb display :[0-9]* ready after \([0-9.,]*\) s$/\1/p' \
    "$work/err" | tr , .)
[ -n "$waited" ] || fail "the session did not say how long it waited: $(cat "$work/err")"
awk -v waited="$waited" -v delay="$DELAY_SECONDS" 'BEGIN { exit !(waited >= delay) }' ||
    fail "the session says it waited $waited s for an Xvfb that took $DELAY_SECONDS s"
echo "PASS: the session waited $waited s for an Xvfb that started after $DELAY_SECONDS s"
