#!/usr/bin/env bash
# Runs the tests of a Windows build under Wine, in a Wine prefix of their own that is removed afterwards.
# Usage: scripts/wine-tests.sh [test preset]   (default mingw-x86_64; build it first)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-mingw-x86_64}

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/launcher-wine-XXXXXX")
export WINEPREFIX
# No Mono or Gecko installers when the prefix is made; no Wine diagnostics between the test lines.
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
# Wine links the profile's Desktop and other folders to the home folder's: the tests put shortcuts on the
# desktop, which must not be the user's own.
export HOME="$WINEPREFIX/home"
mkdir -p "$HOME"
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# One prefix for the whole run (making one takes seconds). The tests create windows: without an X display
# they need Wine's null graphics driver, which Wine takes when it starts anew.
# Making the prefix is chatty; its messages are shown only when it fails.
if ! made=$(env -u DISPLAY wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f 2>&1); then
    echo "$made" >&2
    exit 1
fi
# Nothing may be left running with the old driver (and nothing at all is fine too).
wineserver -k 2>/dev/null || true
env -u DISPLAY ctest --preset "$preset" "${@:2}"
