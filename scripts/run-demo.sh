#!/bin/sh
# Builds the launcher and the operator tools, compiles the demo skin, packs the demo operator's copy and
# shows it. Without a display it runs under Xvfb and saves a screenshot (build/release/demo/screenshot.png).
# The launcher runs in a private network namespace with loopback only (unshare -n, as root): the demo's
# built-in local test servers live on private addresses that it must not reach.
#   scripts/run-demo.sh [--screenshot-only]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
OUT=$BUILD/demo
SHOT_ONLY=0
[ "${1:-}" = "--screenshot-only" ] && SHOT_ONLY=1

# What the build, the virtual display and the screenshot need, on a fresh Debian 12 machine.
"$ROOT/scripts/deps.sh" build run

if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$BUILD" --target launcher launcher-skin launcher-pack -j2

mkdir -p "$OUT"
"$BUILD/tools/skin/launcher-skin" compile "$ROOT/demo/skin/demo.txt" -o "$OUT/demo.skin"
"$BUILD/tools/pack/launcher-pack" --binary "$BUILD/src/app/launcher" --config "$ROOT/demo/operator.ini" --skin "$OUT/demo.skin" \
    --output "$OUT/launcher"
cp "$ROOT/demo/notice.html" "$OUT/notice.html"

export QTWEBENGINE_DISABLE_SANDBOX=1
run_isolated() {
    if [ "$(id -u)" = 0 ]; then
        unshare -n sh -c 'ip link set lo up 2>/dev/null || true; exec "$@"' sh "$@"
    else
        echo "run-demo: not root, so no private network namespace: the demo runs without one" >&2
        "$@"
    fi
}

if [ -n "${DISPLAY:-}" ] && [ "$SHOT_ONLY" = 0 ]; then
    run_isolated "$OUT/launcher"
    exit 0
fi

# No display: a virtual one, a screenshot once the window has settled, then the launcher is closed.
DISPLAY_NUMBER=${DEMO_DISPLAY:-97}
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=":$DISPLAY_NUMBER"
LAUNCHER_LOG_FIRST_PAINT=1 run_isolated "$OUT/launcher" > "$OUT/launcher.log" 2>&1 &
LAUNCHER=$!
# Wait for the first painted frame (a busy machine can take long), then give the notice page time to load.
waited=0
while ! grep -q "first frame painted" "$OUT/launcher.log" 2>/dev/null && [ $waited -lt 120 ]; do
    sleep 1
    waited=$((waited + 1))
done
sleep "${DEMO_SETTLE_SECONDS:-4}"
import -window root "$OUT/screenshot-full.png"
convert "$OUT/screenshot-full.png" -gravity center -crop 907x501+0+0 +repage "$OUT/screenshot.png"
kill "$LAUNCHER" 2>/dev/null || true
wait "$LAUNCHER" 2>/dev/null || true
echo "run-demo: screenshot in $OUT/screenshot.png, log in $OUT/launcher.log"
