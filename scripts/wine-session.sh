#!/usr/bin/env bash
# Runs a command inside a private, throw-away Wine session:
#  - a fresh Wine prefix and one persistent wineserver for the whole run,
#  - its own Xvfb display,
#  - "宋体" (SimSun), the window's font, mapped to WenQuanYi Micro Hei, so that Chinese texts
#    render and every character of the list reads right,
#  - pseudo-terminal pairs (socat) mapped as COM3 to COM6, their far ends at
#    $VESKAR_PTY_DIR/comN and as COM13 to COM16, so that tests can play the device from Linux
#    or from a Windows program; COM1, COM2, COM7 and COM8 are blocked, so
#    that opening them fails (a script that plays its own device maps COM2 over the block).
# Everything it started is stopped when the command ends.
#
# usage: scripts/wine-session.sh [--keep-display] command [args...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
base="${VESKAR_SESSION_BASE:-$root/build/sessions}"
mkdir -p "$base"
session=$(mktemp -d "$base/session.XXXXXX")

export VESKAR_SESSION_DIR="$session"
export WINEPREFIX="$session/prefix"
export VESKAR_WINE_ARCH="${VESKAR_WINE_ARCH:-$("$root/scripts/wine-arch.sh")}"
if [ "$VESKAR_WINE_ARCH" = win32 ]; then
    export WINEARCH=win32 WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
else
    export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
fi
export VESKAR_WINE="$WINELOADER"
wine() { "$VESKAR_WINE" "$@"; }
wineserver() { "$WINESERVER" "$@"; }
export -f wine wineserver
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export VESKAR_PTY_DIR="$session/ptys"
mkdir -p "$VESKAR_PTY_DIR"

pids=()
cleanup() {
    set +e
    wineserver -k >/dev/null 2>&1
    for pid in "${pids[@]}"; do kill "$pid" >/dev/null 2>&1; done
    wait >/dev/null 2>&1
    [ -n "${VESKAR_KEEP_SESSION:-}" ] || rm -rf "$session"
}
trap cleanup EXIT

# micros_since START: microseconds since START, an $EPOCHREALTIME (its decimal sign dropped,
# whichever the locale uses).
micros_since() { echo $((${EPOCHREALTIME//[!0-9]/} - ${1//[!0-9]/})); }
# within SECONDS START: true while less than SECONDS have passed since START.
within() { [ "$(micros_since "$2")" -lt $(($1 * 1000000)) ]; }

# Xvfb writes its display number to the descriptor given with -displayfd once it accepts
# connections. The descriptor is a FIFO, so that `read -t` blocks until the number comes (on a
# regular file it returns at once at the end); opened for reading and writing, so that opening
# it does not wait for a writer. A freshly installed Xvfb compiles its keyboard map and scans
# the fonts at its first start, which takes seconds on a slow machine.
start_display() {
    local fifo="$session/displayfd" limit=${VESKAR_XVFB_SECONDS:-120} started=$EPOCHREALTIME
    mkfifo "$fifo"
    exec 9<>"$fifo"
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -ac >"$session/xvfb.log" 2>&1 &
    local xvfb=$!
    pids+=("$xvfb")
    display=""
    until read -r -t 1 display <&9 && [ -n "$display" ]; do
        local why=""
        kill -0 "$xvfb" 2>/dev/null || why="it ended"
        within "$limit" "$started" || why="no display after $limit s"
        [ -z "$why" ] || {
            echo "wine-session: Xvfb did not start ($why); its log follows" >&2
            cat "$session/xvfb.log" >&2
            exit 1
        }
    done
    exec 9<&-
    printf 'wine-session: Xvfb display :%s ready after %.1f s\n' "$display" \
        "$(micros_since "$started")e-6" >&2
    export DISPLAY=":$display"
}

# The window's font, "宋体" (SimSun), drawn by an outline font. WenQuanYi Zen Hei draws its small
# sizes from bitmap strikes that drop pixels of Latin glyphs under Wine ("50" reads "s0", a
# hyphen vanishes); WenQuanYi Micro Hei (fonts-wqy-microhei) has outlines only.
readonly WINDOW_FONT="WenQuanYi Micro Hei"
set_up_fonts() {
    if command -v fc-list >/dev/null && [ -z "$(fc-list "$WINDOW_FONT" family)" ]; then
        echo "wine-session: the font $WINDOW_FONT is not installed (fonts-wqy-microhei;" \
            "scripts/setup.sh installs it)" >&2
        exit 1
    fi
    local name
    for name in '宋体' SimSun; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$name" /t REG_SZ \
            /d "$WINDOW_FONT" /f </dev/null >/dev/null 2>&1 || {
            echo "wine-session: the font $name could not be mapped to $WINDOW_FONT" >&2
            exit 1
        }
    done
    # Wine frames its windows itself on Xvfb (no window manager) and draws the caption buttons
    # with its Marlett font, which Debian's Wine ships (fonts-wine) but does not load from there:
    # without it the buttons show the letters "0 1 r".
    local marlett=/usr/share/wine/fonts/marlett.ttf
    [ ! -e "$marlett" ] || ln -sf "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
}

start_prefix() {
    wine wineboot -i </dev/null >"$session/wineboot.log" 2>&1 || true
    wineserver -w
    # One persistent wineserver for the whole run; warm it with standard I/O detached so that
    # services it starts do not hold the caller's pipes open.
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    set_up_fonts
    # Xvfb runs no window manager; unmanaged windows spare Wine its wait of about two seconds
    # for one whenever a window is hidden or destroyed.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        </dev/null >/dev/null 2>&1 || true
}

map_ports() {
    local dosdevices="$WINEPREFIX/dosdevices"
    rm -f "$dosdevices"/com*
    for n in 3 4 5 6; do
        socat "pty,raw,echo=0,link=$dosdevices/com$n" \
            "pty,raw,echo=0,link=$VESKAR_PTY_DIR/com$n" </dev/null >/dev/null 2>&1 &
        pids+=($!)
    done
    local started=$EPOCHREALTIME
    for n in 3 4 5 6; do
        until [ -e "$dosdevices/com$n" ] && [ -e "$VESKAR_PTY_DIR/com$n" ]; do
            within 60 "$started" || {
                echo "wine-session: socat made no pseudo-terminal pair for COM$n within 60 s" >&2
                exit 1
            }
            sleep 0.05
        done
        # Hold both ends open, so that socat keeps the pair when a test closes its end.
        sleep infinity <"$dosdevices/com$n" >/dev/null 2>&1 &
        pids+=($!)
        sleep infinity <"$VESKAR_PTY_DIR/com$n" >/dev/null 2>&1 &
        pids+=($!)
        # The far end is also a Wine port (COM13 for COM3, ...), so a test program can play
        # the device through the same serial API.
        ln -s "$(readlink "$VESKAR_PTY_DIR/com$n")" "$dosdevices/com$((n + 10))"
    done
    # A port that must fail to open: Wine cannot open a directory as a serial device.
    mkdir -p "$dosdevices/com7" "$dosdevices/com1" "$dosdevices/com2" "$dosdevices/com8"
}

keep_display=""
if [ "${1:-}" = "--keep-display" ]; then keep_display=1; shift; fi
if [ -n "$keep_display" ] && [ -n "${DISPLAY:-}" ]; then :; else start_display; fi
start_prefix
map_ports

set +e
"$@"
status=$?
exit $status
