#!/bin/sh
# Builds the launcher and the operator tools (all that `cmake --install` installs), compiles the demo skin, packs the demo operator's copy and
# shows it. Without a display it runs under Xvfb and saves a screenshot (build/release/demo/screenshot.png).
# The launcher runs in a private network namespace with loopback only (unshare -n, as root): the demo's
# built-in local test servers live on private addresses that it must not reach. Beside it in that
# namespace run the login-server simulator (127.0.0.1:7000, the first local test server) and the
# account-service simulator (the deployment's AccountServiceBaseURL port); they stop with the launcher.
# The launcher's state folder, which holds its settings file and its log file, is build/release/demo/state/Vrenn
# (its temporary folder build/release/demo/tmp); a first run seeds the settings there so that the launcher
# selects 127.0.0.1 and connects at once.
#   scripts/run-demo.sh [--screenshot-only]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# The release preset's build folder (CMakePresets.json).
BUILD=$ROOT/build/release
OUT=$BUILD/demo
SHOT_ONLY=0
[ "${1:-}" = "--screenshot-only" ] && SHOT_ONLY=1

# What the build, the virtual display and the screenshot need, on a fresh Debian 12 machine; the simulators
# are built with the tests, and the namespace needs unshare and ip.
"$ROOT/scripts/deps.sh" build run test

# The presets are found in the source folder.
(cd "$ROOT" && cmake --preset release &&
    cmake --build --preset release --target launcher_release login-server-sim account-service-sim \
        fake-game-client launch-record-dump)

mkdir -p "$OUT"
"$BUILD/tools/skin/launcher-skin" compile "$ROOT/demo/skin/demo.txt" -o "$OUT/demo.skin"
"$BUILD/tools/pack/launcher-pack" --binary "$BUILD/src/app/launcher" --config "$ROOT/demo/operator.ini" --skin "$OUT/demo.skin" \
    --output "$OUT/launcher"
cp "$ROOT/demo/notice.html" "$OUT/notice.html"
# The web page's engine ships beside the launcher, which starts it after its first frame: on X11 in the page
# program, elsewhere in its own process through the module.
cp "$BUILD/src/ui/webview/launcher-webview.so" "$OUT/launcher-webview.so"
cp "$BUILD/src/ui/webview/launcher-webpage" "$OUT/launcher-webpage"

# The game folder: the launcher is not inside a game, so it takes "GameClient" + channel (0) beside itself;
# the fake native game client stands in for the game there. Home, config and data folders stay in $OUT, so
# the remembered game folder and the desktop shortcut never touch the real home folder.
mkdir -p "$OUT/GameClient0" "$OUT/home"
cp "$BUILD/tests/fake-game-client" "$OUT/GameClient0/Game.exe"
rm -f "$OUT/GameClient0/fake-client-report.txt"
# Every run shows the updates: the game's copy of the version file and the critical file go, so the update
# window fetches the patch package (demo/www/mod_tzmr_patch.zip) and the critical update installs
# Data/items.dat beside the launcher again.
rm -f "$OUT/GameClient0/mod_tzmr_version.txt" "$OUT/Data/items.dat"

# The operator's documents (demo/www: mod information and server list, whose server 127.0.0.1:7000 has an
# identifier) are served by nginx on 127.0.0.1:18080 inside the namespace, with the tests' configuration.
mkdir -p "$OUT/nginx"
sed -e "s|@PORT@|18080|g" -e "s|@ROOT@|$ROOT/demo/www|g" -e "s|@PREFIX@|$OUT/nginx|g" \
    "$ROOT/tests/nginx/nginx.conf.in" > "$OUT/nginx/nginx.conf"
export DEMO_NGINX_CONF="$OUT/nginx/nginx.conf" DEMO_NGINX_PREFIX="$OUT/nginx"

# The launcher's own temporary and state folders. Its settings file is named after the launcher title and
# kept private, as the launcher keeps it; the default server is a 1-based position among all nodes of the
# expanded tree: the local list shows its group first, then 127.0.0.1. A file the launcher has written since
# is left as it is.
DEMO_TMP=$OUT/tmp
DEMO_STATE=$OUT/state
mkdir -p "$DEMO_TMP" "$DEMO_STATE"
mkdir -p -m 700 "$DEMO_STATE/Vrenn"
TITLE=$(sed -n 's/^sTitle=//p' "$ROOT/demo/operator.ini" | tr -d '\r')
SETTINGS=$DEMO_STATE/Vrenn/$TITLE.ini
if [ ! -f "$SETTINGS" ]; then
    (umask 077 && printf '\357\273\277[客户端]\r\n默认服务器=2\r\n' > "$SETTINGS")
fi

# The account service listens where the deployment says, when that is on this machine.
SERVICE_URL=$(sed -n 's/^AccountServiceBaseURL=//p' "$ROOT/deploy/settings.ini" | tr -d '\r')
case "$SERVICE_URL" in
http://127.0.0.1:*) DEMO_ACCOUNT_PORT=${SERVICE_URL#http://127.0.0.1:}; DEMO_ACCOUNT_PORT=${DEMO_ACCOUNT_PORT%%/*} ;;
*) DEMO_ACCOUNT_PORT=""; echo "run-demo: the account service ($SERVICE_URL) is not on loopback: not simulated" >&2 ;;
esac
export DEMO_LOGIN_SIM="$BUILD/tests/login-server-sim" DEMO_ACCOUNT_SIM="$BUILD/tests/account-service-sim"
export DEMO_ACCOUNT_PORT DEMO_LOG_DIR="$OUT"

export QTWEBENGINE_DISABLE_SANDBOX=1
# Replaces the calling (sub)shell, so that a signal to it reaches demo-peers.sh, which hands it on.
run_isolated() {
    if [ "$(id -u)" = 0 ]; then
        exec unshare -n "$ROOT/scripts/demo-peers.sh" env TMPDIR="$DEMO_TMP" HOME="$OUT/home" \
            XDG_CONFIG_HOME="$OUT/home/.config" XDG_DATA_HOME="$OUT/home/.local/share" \
            XDG_STATE_HOME="$DEMO_STATE" "$@"
    else
        echo "run-demo: not root, so no private network namespace: the demo runs without one" >&2
        exec "$ROOT/scripts/demo-peers.sh" env TMPDIR="$DEMO_TMP" HOME="$OUT/home" \
            XDG_CONFIG_HOME="$OUT/home/.config" XDG_DATA_HOME="$OUT/home/.local/share" \
            XDG_STATE_HOME="$DEMO_STATE" "$@"
    fi
}

if [ -n "${DISPLAY:-}" ] && [ "$SHOT_ONLY" = 0 ]; then
    (run_isolated "$OUT/launcher")
    exit 0
fi

# No display: a virtual one, a screenshot once the window has settled, then the launcher is closed.
DISPLAY_NUMBER=${DEMO_DISPLAY:-97}
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=":$DISPLAY_NUMBER"
(run_isolated env LAUNCHER_LOG_FIRST_PAINT=1 "$OUT/launcher") > "$OUT/launcher.log" 2>&1 &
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

# Then the player presses start: the skin's start button (650,386 186x52 in the 867x461 window, which the
# launcher centres on the 1280x800 screen). The game client starts and the launcher ends; what the client
# received, deciphered, goes into the launcher's log.
if [ "$SHOT_ONLY" = 0 ]; then
    xdotool mousemove $(((1280 - 867) / 2 + 650 + 93)) $(((800 - 461) / 2 + 386 + 26)) click 1
    waited=0
    while [ ! -f "$OUT/GameClient0/fake-client-report.txt" ] && [ $waited -lt 30 ]; do
        sleep 1
        waited=$((waited + 1))
    done
    "$BUILD/tests/launch-record-dump" "$OUT/GameClient0" >> "$OUT/launcher.log" 2>&1 ||
        echo "run-demo: the game client did not start, see $OUT/launcher.log" >&2
fi
kill "$LAUNCHER" 2>/dev/null || true
wait "$LAUNCHER" 2>/dev/null || true
echo "run-demo: screenshot in $OUT/screenshot.png, logs in $OUT/launcher.log (the launcher's own: $DEMO_STATE/Vrenn/$TITLE.log), $OUT/login-server.log and $OUT/account-service.log"
