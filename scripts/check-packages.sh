#!/usr/bin/env bash
# Builds the packages a user installs and checks them:
#  - the Debian package of veskar-cli (preset bench, `cpack -G DEB`): its name, that it holds the
#    program, veskar-extcap in Wireshark's extcap folder, the compressed manual page, the copyright
#    file and the changelog and nothing else, that it suggests wireshark,
#    that lintian reports no error or warning, that the program runs from a throw-away root it
#    was unpacked into, and that the manual page names every option that `veskar-cli --help`
#    names and draws no complaint from `mandoc -T lint`;
#  - the Windows zip (preset win32, `cpack -G ZIP`): veskar.exe, veskar-cli.exe,
#    veskar-extcap.exe, simdevice.exe and README.txt, and nothing else.
#   scripts/check-packages.sh [deb|zip]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
version=$(sed -n 's/^project(veskar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-packages: FAIL: $*" >&2
    exit 1
}

check_deb() {
    cmake --preset bench >/dev/null
    cmake --build --preset bench --target veskar-cli veskar-extcap veskar-cli-man
    rm -f build/bench/veskar-cli_*.deb
    (cd build/bench && cpack -G DEB >/dev/null)
    local arch deb multiarch
    arch=$(dpkg --print-architecture)
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    deb=build/bench/veskar-cli_${version}_${arch}.deb
    [ -f "$deb" ] || fail "no $deb (found: $(ls build/bench/*.deb 2>/dev/null))"
    echo "check-packages: $deb"

    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort >"$work/deb-files"
    printf '%s\n' ./usr/bin/veskar-cli "./usr/lib/$multiarch/wireshark/extcap/veskar-extcap" \
        ./usr/share/doc/veskar-cli/changelog.gz ./usr/share/doc/veskar-cli/copyright \
        ./usr/share/man/man1/veskar-cli.1.gz >"$work/deb-expected"
    diff -u "$work/deb-expected" "$work/deb-files" || fail "the package holds other files"
    [ "$(dpkg-deb -f "$deb" Package)" = veskar-cli ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
    dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no dependency on the C library"
    [ "$(dpkg-deb -f "$deb" Suggests)" = wireshark ] || fail "the package does not suggest wireshark"

    # Debian's own checker: no error and no warning (informational notes are not failures).
    local findings status=0
    findings=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
    if [ "$status" -ne 0 ] || grep -qE '^[EW]: ' <<<"$findings"; then
        fail "lintian (exit $status): $findings"
    fi
    echo "check-packages: lintian reports no error or warning"

    dpkg -x "$deb" "$work/root"
    local shown
    shown=$("$work/root/usr/bin/veskar-cli" --version)
    [ "$shown" = "veskar-cli $version" ] || fail "--version from the package says '$shown'"
    echo "check-packages: $shown, run from the unpacked package"
    "$work/root/usr/lib/$multiarch/wireshark/extcap/veskar-extcap" --extcap-interfaces |
        grep -q '^interface {value=veskar}' || fail "veskar-extcap from the package lists no veskar"
    echo "check-packages: veskar-extcap lists its interface, run from the unpacked package"

    # Every option of --help, and every command, is in the manual page.
    # The page's source with troff's escaped dashes made plain.
    zcat "$work/root/usr/share/man/man1/veskar-cli.1.gz" | sed 's/\\-/-/g' >"$work/manual"
    local missing=""
    for option in $("$work/root/usr/bin/veskar-cli" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
        grep -qF -- "$option" "$work/manual" || missing="$missing $option"
    done
    for command in monitor record convert stats; do
        if "$work/root/usr/bin/veskar-cli" --help | grep -q "veskar-cli $command"; then
            grep -q "$command" "$work/manual" || missing="$missing $command"
        fi
    done
    [ -z "$missing" ] || fail "the manual page does not name:$missing"
    echo "check-packages: the manual page names every command and option of --help"

    # mandoc's checker on the page as installed, at every level down to style.
    local page=$work/root/usr/share/man/man1/veskar-cli.1.gz
    findings=$(mandoc -T lint -W style "$page" 2>&1) || fail "mandoc -T lint: $findings"
    echo "check-packages: mandoc -T lint finds nothing in the manual page"
}

check_zip() {
    local preset=${VESKAR_ZIP_PRESET:-win32}
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target veskar veskar-cli veskar-extcap simdevice
    rm -f "build/$preset"/veskar-*.zip
    (cd "build/$preset" && cpack -G ZIP >/dev/null)
    local zip=build/$preset/veskar-${version}-${preset}.zip
    [ -f "$zip" ] || fail "no $zip (found: $(ls "build/$preset"/*.zip 2>/dev/null))"
    echo "check-packages: $zip"
    python3 - "$zip" <<'PYTHON' || fail "the zip's contents differ"
import sys, zipfile
names = sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))
expected = ["README.txt", "simdevice.exe", "veskar-cli.exe", "veskar-extcap.exe", "veskar.exe"]
if names != expected:
    print(f"zip holds {names}, expected {expected}")
    sys.exit(1)
PYTHON
    echo "check-packages: the zip holds veskar.exe, veskar-cli.exe, veskar-extcap.exe," \
        "simdevice.exe and README.txt"
}

[ "$what" = zip ] || check_deb
[ "$what" = deb ] || check_zip
echo "check-packages: ok"
