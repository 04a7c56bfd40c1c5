#!/usr/bin/env bash
# Makes docs/wireshark.png, the README's picture of Wireshark capturing the simulated board through
# the veskar interface:
#  - installs Debian's wireshark-qt, Xvfb, xdotool and imagemagick where missing (apt, waiting for
#    a lock another apt holds),
#  - starts a private Xvfb display and a private Wireshark configuration in a temporary folder
#    (veskar-extcap in its personal extcap folder, a Comment column for frame.comment, no
#    dialogs at the start),
#  - plays the board with simdevice on a pseudo-terminal of its own,
#  - starts `wireshark -k -i veskar` on that port, waits until the capture holds packets and the
#    list has drawn them, and saves a screenshot of the window.
# Everything it started is stopped at the end. Not part of ./test.sh: wireshark-qt is large.
#
# usage: scripts/wireshark-screenshot.sh [OUTPUT.png]
#   VESKAR_BUILD_DIR  the build holding veskar-extcap and simdevice (default build/native)
#   VESKAR_SHOT_PACKETS  packets captured before the picture is taken (default 40)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$root/docs/wireshark.png}")
build=${VESKAR_BUILD_DIR:-$root/build/native}
extcap=$build/cli/extcap/veskar-extcap
simdevice=$build/tools/simdevice/simdevice
wanted_packets=${VESKAR_SHOT_PACKETS:-40}
readonly WIDTH=1280 HEIGHT=800
readonly SHOWN_PACKET=27

say() { echo "wireshark-screenshot: $*" >&2; }
die() {
    say "$*"
    exit 1
}

# micros_since START: microseconds since START, an $EPOCHREALTIME (its decimal sign dropped,
# whichever the locale uses).
micros_since() { echo $((${EPOCHREALTIME//[!0-9]/} - ${1//[!0-9]/})); }
# within SECONDS START: true while less than SECONDS have passed since START.
within() { [ "$(micros_since "$2")" -lt $(($1 * 1000000)) ]; }

# apt_install PACKAGE...: installs the packages, retrying while another apt holds its lock; a
# fresh machine without package lists gets them first.
apt_install() {
    local started=$EPOCHREALTIME limit=900 updated=""
    [ "$(id -u)" -eq 0 ] || die "$* must be installed, and only root may: sudo apt-get install $*"
    say "installing $* (apt)"
    until DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@" \
        >"$session/apt.log" 2>&1; do
        if grep -q 'Unable to locate package' "$session/apt.log" && [ -z "$updated" ]; then
            apt-get update >>"$session/apt.log" 2>&1 || true
            updated=1
            continue
        fi
        grep -q 'Could not get lock\|Unable to acquire the dpkg' "$session/apt.log" ||
            die "apt-get install $* failed; its output: $(tail -n 5 "$session/apt.log")"
        within "$limit" "$started" || die "apt was still locked by another program after $limit s"
        sleep 5
    done
}

# The package of each command this script runs.
install_missing() {
    local -A package_of=([wireshark]=wireshark-qt [Xvfb]=xvfb [xdotool]=xdotool
        [import]=imagemagick [capinfos]=wireshark-common [socat]=socat)
    local command missing=()
    for command in "${!package_of[@]}"; do
        command -v "$command" >/dev/null || missing+=("${package_of[$command]}")
    done
    [ "${#missing[@]}" -eq 0 ] || apt_install "${missing[@]}"
}

if [ ! -x "$extcap" ] || [ ! -x "$simdevice" ]; then
    die "no veskar-extcap or simdevice in $build: build first" \
        "(cmake --preset native && cmake --build --preset native)"
fi
session=$(mktemp -d "${TMPDIR:-/tmp}/veskar-wireshark.XXXXXX")
pids=()
cleanup() {
    local status=$? pid
    set +e
    for pid in "${pids[@]}"; do kill "$pid" >/dev/null 2>&1; done
    for pid in "${pids[@]}"; do wait "$pid" >/dev/null 2>&1; done
    if [ "$status" -ne 0 ]; then
        say "kept its files for a look: $session"
    else
        rm -rf "$session"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb writes its display number to the descriptor given with -displayfd once it accepts
# connections. The descriptor is a FIFO, so that `read -t` blocks until the number comes (on a
# regular file it returns at once); opened for reading and writing, so that opening it does not
# wait for a writer. A first start compiles the keyboard map and scans the fonts: seconds.
start_display() {
    local fifo="$session/displayfd" limit=120 started=$EPOCHREALTIME display=""
    mkfifo "$fifo"
    exec 9<>"$fifo"
    Xvfb -displayfd 9 -screen 0 "${WIDTH}x${HEIGHT}x24" -nolisten tcp -ac \
        >"$session/xvfb.log" 2>&1 &
    local xvfb=$!
    pids+=("$xvfb")
    until read -r -t 1 display <&9 && [ -n "$display" ]; do
        kill -0 "$xvfb" 2>/dev/null || die "Xvfb ended at its start: $(cat "$session/xvfb.log")"
        within "$limit" "$started" || die "Xvfb gave no display within $limit s"
    done
    exec 9<&-
    export DISPLAY=":$display"
    say "Xvfb display $DISPLAY ready"
}

# A Wireshark configuration of its own: nothing of the user's is read or changed. The personal
# extcap folder of Wireshark 4.0 is $WIRESHARK_CONFIG_DIR/extcap (also for root, who is denied
# WIRESHARK_EXTCAP_DIR). The Comment column shows frame.comment, the decoded text of a frame
# when decoding is on and what was lost at a loss.
set_up_wireshark() {
    export WIRESHARK_CONFIG_DIR="$session/wireshark"
    export XDG_CONFIG_HOME="$session/xdg" XDG_RUNTIME_DIR="$session/runtime"
    mkdir -p "$WIRESHARK_CONFIG_DIR/extcap" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    cp "$extcap" "$WIRESHARK_CONFIG_DIR/extcap/"
    cat >"$WIRESHARK_CONFIG_DIR/preferences" <<'EOF'
gui.column.format:
	"No.", "%m", "Time", "%t", "Source", "%s", "Destination", "%d", "Protocol", "%p",
	"Length", "%L", "Info", "%i", "Comment", "%Cus:frame.comment:0:R"
gui.ask_unsaved: FALSE
gui.update.enabled: FALSE
gui.packet_list_show_minimap: FALSE
gui.show_exp_info_in_status_bar: FALSE
EOF
    # The main window fills the display; no recent files, no warning about running as root,
    # no check for updates.
    cat >"$WIRESHARK_CONFIG_DIR/recent_common" <<EOF
gui.geometry_main_x: 0
gui.geometry_main_y: 0
gui.geometry_main_width: $WIDTH
gui.geometry_main_height: $HEIGHT
gui.geometry_main_maximized: FALSE
privs.warn_if_elevated: FALSE
privs.warn_if_no_npf: FALSE
EOF
    # Most of the window for the packet list, its columns wide enough for their texts.
    cat >"$WIRESHARK_CONFIG_DIR/recent" <<'EOF'
gui.geometry_main_upper_pane: 480
gui.geometry_main_lower_pane: 760
column.width:
	%m, 50, %t, 90, %s, 70, %d, 90, %p, 80, %L, 60, %i, 360,
	%Cus:frame.comment:0:R, 420
EOF
}

# The board on a pseudo-terminal pair (socat), its ends linked as $session/port (the capture's)
# and $session/device (simdevice's), both held open so that the pair outlives whoever closes an
# end. simdevice sends the frames wanted once told to (a line on its standard input), then stops:
# the line goes quiet and the window stays still for the picture.
start_device() {
    local scenario=board end started=$EPOCHREALTIME
    socat "pty,raw,echo=0,link=$session/port" "pty,raw,echo=0,link=$session/device" \
        </dev/null >"$session/socat.log" 2>&1 &
    pids+=($!)
    for end in port device; do
        until [ -L "$session/$end" ]; do
            within 30 "$started" || die "socat made no pseudo-terminal pair within 30 s"
            sleep 0.1
        done
        # shellcheck disable=SC2217 # the redirection is the point: it holds the end open
        sleep infinity <"$session/$end" >/dev/null 2>&1 &
        pids+=($!)
    done
    device_port=$(readlink "$session/port")
    mkfifo "$session/go"
    "$simdevice" --port "$session/device" --scenario "$scenario" --count "$wanted_packets" \
        --wait-enter --log "$session/simdevice.log" <"$session/go" >"$session/simdevice.out" \
        2>"$session/simdevice.err" &
    pids+=($!)
    exec 8<>"$session/go"
    say "simdevice plays the $scenario scenario on $device_port once the capture has opened it"
}

# holds_port PID: true when process PID has the capture's port open.
holds_port() {
    local fd
    for fd in /proc/"$1"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" != "$device_port" ] || return 0
    done
    return 1
}

# wireshark_running_within SECONDS START WHAT: ends the script, naming WHAT did not happen, when
# Wireshark has ended or SECONDS have passed since START.
wireshark_running_within() {
    kill -0 "$wireshark_pid" 2>/dev/null ||
        die "Wireshark ended; its output: $(tail -n 20 "$session/wireshark.log")"
    within "$1" "$2" ||
        die "$3 within $1 s; Wireshark's output: $(tail -n 20 "$session/wireshark.log")"
}

# Tells simdevice to start once veskar-extcap has opened the port.
start_sending_when_open() {
    local started=$EPOCHREALTIME limit=120 pid
    while :; do
        for pid in $(pgrep -x veskar-extcap); do
            if holds_port "$pid"; then
                echo go >&8
                exec 8>&-
                return
            fi
        done
        wireshark_running_within "$limit" "$started" "veskar-extcap did not open $device_port"
        sleep 0.2
    done
}

# The options of the capture, as Wireshark's preferences of the veskar interface.
capture_options() {
    # Decoding with the board's own map: each packet's decoded text is its comment, which fills
    # the Comment column.
    extcap_options=(-o "extcap.veskar.port:$device_port" -o "extcap.veskar.decode:TRUE"
        -o "extcap.veskar.devices:$root/examples/board.toml")
}

packets_in() { capinfos -M -c "$1" 2>/dev/null | awk -F': *' '/Number of packets/ {print $2}'; }

# Starts Wireshark on the veskar interface and waits until its capture file holds the packets
# wanted and its main window is up.
start_wireshark() {
    local capture=$session/capture.pcapng started=$EPOCHREALTIME limit=120 count=0
    wireshark -k -i veskar "${extcap_options[@]}" -w "$capture" \
        </dev/null >"$session/wireshark.log" 2>&1 &
    wireshark_pid=$!
    pids+=("$wireshark_pid")
    start_sending_when_open
    until [ -s "$capture" ] && count=$(packets_in "$capture") &&
        [ "${count:-0}" -ge "$wanted_packets" ]; do
        wireshark_running_within "$limit" "$started" \
            "Wireshark captured ${count:-0} packets, not $wanted_packets,"
        sleep 0.5
    done
    say "Wireshark has captured $count packets"
    window=""
    until window=$(xdotool search --onlyvisible --pid "$wireshark_pid" --name veskar 2>/dev/null |
        head -n 1) && [ -n "$window" ]; do
        wireshark_running_within "$limit" "$started" "no Wireshark window named veskar showed"
        sleep 0.5
    done
}

# The list is drawn a moment after the packets arrive: the picture is taken once two shots a
# second apart are the same.
take_picture() {
    local started=$EPOCHREALTIME previous=$session/previous.png shot=$session/shot.png
    xdotool windowmove "$window" 0 0 windowsize "$window" "$WIDTH" "$HEIGHT"
    # An EEPROM write selected, its details opened: the frame's interface, named after the port
    # with Veskar in its description, and the comment.
    xdotool windowfocus --sync "$window" key ctrl+g
    sleep 0.5
    xdotool type "$SHOWN_PACKET"
    xdotool key Return
    sleep 0.5
    xdotool key ctrl+Right
    sleep 2
    import -window "$window" "$previous"
    while :; do
        sleep 1
        import -window "$window" "$shot"
        compare -metric AE "$previous" "$shot" /dev/null 2>/dev/null && break
        within 20 "$started" || break
        mv "$shot" "$previous"
    done
    mkdir -p "$(dirname "$output")"
    convert "$shot" -strip "$output"
    say "saved $output ($(identify -format '%wx%h' "$output"))"
}

install_missing
start_display
set_up_wireshark
start_device
capture_options
start_wireshark
take_picture
