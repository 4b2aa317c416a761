#!/bin/sh
# The launcher's weight and its page on a real X server (Xvfb), against a bare Qt window and a bare Qt web
# engine view (bench/bare) in the same run:
#   - time from process start to the page loaded ("web page loaded" on standard error; both programs log
#     it at the view's first successful loadFinished), the launcher's directory fetch included; best of runs;
#   - PSS and private memory (/proc/<pid>/smaps_rollup) summed over the program and all its child
#     processes, with the page shown, and the launcher's again while it is hidden in micro-client mode
#     (a game client started, the channel listening);
#   - CPU time of all those processes over an idle minute with the page shown, and of the hidden launcher's
#     with one micro-client connected to its channel and silent;
#   - the same figures for a skin with ten times the controls.
# Goals: hidden <= 60 MB PSS; shown <= 100 MB private; page time <= 1.1x the bare view's; idle < 0.1 % of
# one core, hidden with a silent micro-client < 0.2 %; nothing grows faster than linearly with the controls
# (<= 12x for 10x).
#
#   bench/page_footprint_bench.sh [runs] [idle seconds]      (defaults 3 and 60)
#
# Needs the release build and the packed demo (scripts/run-demo.sh --screenshot-only makes both). As root it
# runs in a private network namespace with loopback only, beside nginx serving the demo's documents on
# 127.0.0.1:18080 and the login-server simulator on 127.0.0.1:7000, as the demo does.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/release
DEMO=$BUILD/demo
RUNS=${1:-3}
IDLE=${2:-60}

if [ "$(id -u)" = 0 ] && [ -z "${PAGE_BENCH_ISOLATED:-}" ]; then
    PAGE_BENCH_ISOLATED=1 exec unshare -n "$0" "$@"
fi
ip link set lo up 2>/dev/null || true
for needed in "$DEMO/GameClient0/AldraDemo" "$BUILD/tools/minires/launcher-minires" "$BUILD/bench/idle_game_client" "$BUILD/bench/bare_window" "$BUILD/bench/bare_webview" "$BUILD/tests/login-server-sim"; do
    [ -x "$needed" ] || { echo "page_footprint_bench: $needed is missing: run scripts/run-demo.sh --screenshot-only" >&2; exit 2; }
done

WORK=$(mktemp -d)
PIDS=""
cleanup() {
    # shellcheck disable=SC2086 # a list of process ids, each started here
    [ -n "$PIDS" ] && kill $PIDS 2>/dev/null || true
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# --- measuring --------------------------------------------------------------------------------------------

# The process and every process below it, except the game client the launcher starts.
tree() {
    todo=$1
    all=""
    while [ -n "$todo" ]; do
        next=""
        for pid in $todo; do
            comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
            [ "$comm" = Game.exe ] && continue
            all="$all $pid"
            next="$next $(cat /proc/"$pid"/task/*/children 2>/dev/null)"
        done
        todo=$(echo $next)
    done
    echo $all
}

# "<PSS MB> <private MB> <processes> <private dirty MB>" over the tree. Private counts clean pages of files
# too (the web engine library's code that only one process reads); the dirty part is what only it holds.
memory() {
    pids=$(tree "$1")
    for pid in $pids; do cat "/proc/$pid/smaps_rollup" 2>/dev/null; done |
        awk -v n="$(echo $pids | wc -w)" '/^Pss:/{pss+=$2} /^Private_(Clean|Dirty):/{priv+=$2} /^Private_Dirty:/{dirty+=$2}
            END{printf "%.1f %.1f %d %.1f\n", pss/1024, priv/1024, n, dirty/1024}'
}

# CPU seconds (user + system) used so far by the tree.
cpu_seconds() {
    ticks=$(getconf CLK_TCK)
    for pid in $(tree "$1"); do cat "/proc/$pid/stat" 2>/dev/null; done |
        awk -v t="$ticks" '{sub(/^.*\) /, ""); s+=$12+$13} END{printf "%.2f\n", s/t}'
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts a program with its standard error in a log; sets STARTED (ms) and PID.
start() { # log, program, arguments...
    log=$1
    shift
    STARTED=$(now_ms)
    "$@" >"$log" 2>&1 &
    PID=$!
    PIDS="$PIDS $PID"
}

# Milliseconds from STARTED until the line appears in the log; empty after 60 s.
wait_line() { # log, text
    while ! grep -q "$2" "$1" 2>/dev/null; do
        [ $(($(now_ms) - STARTED)) -gt 60000 ] && return 0
        sleep 0.005
    done
    echo $(($(now_ms) - STARTED))
}

# Ends a program started here, and the game client the launcher started.
stop() {
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        [ "$(cat "/proc/$child/comm" 2>/dev/null)" = Game.exe ] && kill "$child" 2>/dev/null
    done
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# --- the demo's world -------------------------------------------------------------------------------------

DISPLAY_NUMBER=${PAGE_BENCH_DISPLAY:-91}
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
PIDS="$PIDS $!"
export DISPLAY=":$DISPLAY_NUMBER" QTWEBENGINE_DISABLE_SANDBOX=1
sleep 1

# The demo's documents with micro-client mode on: a started game client hides the launcher, which stays.
mkdir -p "$WORK/www" "$WORK/nginx"
cp -r "$ROOT/demo/www/." "$WORK/www/"
cp "$ROOT/demo/notice.html" "$WORK/www/notice.html"
sed -i 's|"MaxClient": 3,|"MaxClient": 3, "EnabledMini": true, "MiniURL": "http://127.0.0.1:18080/mini/minires.json",|' \
    "$WORK/www/modinfo.json"
grep -q EnabledMini "$WORK/www/modinfo.json"
# Its resource description: one small file of the game, cut by the operator's tool.
mkdir -p "$WORK/resources/Data"
echo "micro-client resource" >"$WORK/resources/Data/notes.txt"
"$BUILD/tools/minires/launcher-minires" --input "$WORK/resources" --output "$WORK/www/mini" >/dev/null
sed -e "s|@PORT@|18080|g" -e "s|@ROOT@|$WORK/www|g" -e "s|@PREFIX@|$WORK/nginx|g" \
    "$ROOT/tests/nginx/nginx.conf.in" >"$WORK/nginx/nginx.conf"
nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" >"$WORK/nginx.log" 2>&1 &
PIDS="$PIDS $!"
start "$WORK/login-server.log" "$BUILD/tests/login-server-sim" 7000
wait_line "$WORK/login-server.log" "simulator on" >/dev/null

# Packs the launcher of this build with a skin compiled from a skin text beside the demo's (whose pictures
# it names relative to itself) into the bench's copy of the demo folder; prints its control count.
pack() { # skin text, output name
    "$BUILD/tools/skin/launcher-skin" compile "$1" -o "$WORK/bench.skin" >/dev/null
    "$BUILD/tools/pack/launcher-pack" --binary "$BUILD/src/app/launcher" --config "$ROOT/demo/operator.ini" \
        --skin "$WORK/bench.skin" --output "$WORK/demo/$2" >/dev/null
    grep -c '^  object ' "$1"
}

# The demo's skin with nine times its controls more: image buttons in a grid left of the start button.
many_controls() { # skin text to write
    extra=$(($(grep -c '^  object ' "$ROOT/demo/skin/demo.txt") * 9))
    sed '$d' "$ROOT/demo/skin/demo.txt" >"$1"
    i=0
    while [ $i -lt $extra ]; do
        cat >>"$1" <<EOF
  object Extra$i: TuImageButton
    Left = $((10 + (i % 15) * 42))
    Top = $((380 + (i / 15) % 8 * 8))
    Width = 40
    Height = 8
    Picture.Data = @picture('../art/register-normal.png')
    PictureHot.Data = @picture('../art/register-hot.png')
  end
EOF
        i=$((i + 1))
    done
    echo end >>"$1"
}

# The launcher's own folders, with the demo's settings: it selects 127.0.0.1:7000 and connects.
launcher_env() {
    state=$WORK/state
    mkdir -p -m 700 "$WORK/tmp"
    mkdir -p "$state"
    mkdir -p -m 700 "$state/Vrenn"
    title=$(sed -n 's/^sTitle=//p' "$ROOT/demo/operator.ini" | tr -d '\r')
    (umask 077 && printf '\357\273\277[客户端]\r\n默认服务器=2\r\n' >"$state/Vrenn/$title.ini")
    echo "TMPDIR=$WORK/tmp XDG_STATE_HOME=$state XDG_RUNTIME_DIR=$WORK/tmp HOME=$WORK XDG_CONFIG_HOME=$WORK/.config"
}

# --- the runs ---------------------------------------------------------------------------------------------

best() { sort -n | head -1; }

# One program: time to its line (best of RUNS), then memory shown and idle CPU of the last run.
# Writes "<ms> <PSS> <private> <processes> <dirty> <idle %>" to standard output and leaves the last run running,
# its process id in LAST; called with its output redirected to a file, so in this shell.
measure() { # name, line, program, arguments...
    name=$1
    line=$2
    shift 2
    times=""
    run=1
    while [ $run -le "$RUNS" ]; do
        start "$WORK/$name.log" "$@"
        ms=$(wait_line "$WORK/$name.log" "$line")
        if [ -z "$ms" ]; then
            echo "page_footprint_bench: $name never logged \"$line\", see its output:" >&2
            cat "$WORK/$name.log" >&2
            command -v import >/dev/null && import -window root "${TMPDIR:-/tmp}/page-footprint-failure.png"
            exit 1
        fi
        times="$times $ms"
        [ $run -lt "$RUNS" ] && stop "$PID"
        run=$((run + 1))
    done
    LAST=$PID
    sleep 5
    mem=$(memory "$LAST")
    before=$(cpu_seconds "$LAST")
    sleep "$IDLE"
    after=$(cpu_seconds "$LAST")
    idle=$(echo "$before $after $IDLE" | awk '{printf "%.3f", ($2 - $1) / $3 * 100}')
    echo "$(echo $times | tr ' ' '\n' | best) $mem $idle"
}

# Presses the skin's start button (650,386 186x52 in the 867x461 window, centred on the screen), waits for
# the window to hide and the page's processes to end, and prints the launcher's memory then.
hidden_memory() { # launcher pid, its log
    xdotool mousemove $(((1280 - 867) / 2 + 650 + 93)) $(((800 - 461) / 2 + 386 + 26)) click 1
    waited=0
    while [ "$(tree "$1" | wc -w)" -gt 1 ]; do
        if [ $waited -ge 300 ]; then
            echo "page_footprint_bench: the page's processes still run 30 s after the start; the launcher's log:" >&2
            grep "^\[Vrenn\]" "$2" | tail -15 >&2
            break
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    sleep 3
    memory "$1"
}

# With the launcher hidden: connects one client to its micro-client channel (127.0.0.128, where it listens
# before the game starts) that stays silent, and prints the CPU of the launcher's processes over the idle
# time, in % of one core.
hidden_idle() { # launcher pid
    port=""
    waited=0
    while [ -z "$port" ] && [ $waited -lt 100 ]; do
        port=$(ss -Hltn 2>/dev/null | awk '$4 ~ /^127\.0\.0\.128:/ {sub(/.*:/, "", $4); print $4; exit}')
        [ -n "$port" ] || { sleep 0.1; waited=$((waited + 1)); }
    done
    if [ -z "$port" ]; then
        echo "page_footprint_bench: the micro-client channel does not listen" >&2
        echo nan
        return
    fi
    python3 -c 'import socket, sys, time
s = socket.create_connection(("127.0.0.128", int(sys.argv[1])))
time.sleep(float(sys.argv[2]))' "$port" "$((IDLE + 10))" &
    client=$!
    sleep 2
    before=$(cpu_seconds "$1")
    sleep "$IDLE"
    after=$(cpu_seconds "$1")
    kill "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || true
    echo "$before $after $IDLE" | awk '{printf "%.3f", ($2 - $1) / $3 * 100}'
}

report() { # label, figures
    echo "$2" | awk -v l="$1" '{printf "%-30s page %5d ms  shown %6.1f MB PSS %6.1f MB private (%5.1f dirty, %d processes)  idle %.3f %% of a core\n", l, $1, $2, $3, $5, $4, $6}'
}

# The launchers run from a copy of the demo's folder (the game folder GameClient0 beside them, brought up
# to date by scripts/run-demo.sh), with the page program of this build beside them and a game client that
# stays.
mkdir -p "$WORK/demo"
cp -r "$DEMO/GameClient0" "$WORK/demo/"
cp "$BUILD/src/ui/webview/launcher-webpage" "$BUILD/src/ui/webview/launcher-webview.so" "$WORK/demo/"
cp "$BUILD/bench/idle_game_client" "$WORK/demo/GameClient0/Game.exe"
# The demo's home page is its notice file beside the launcher; the bare view shows the same file.
cp "$ROOT/demo/notice.html" "$WORK/demo/notice.html"
PAGE=file://$WORK/demo/notice.html
echo "page_footprint_bench: $RUNS runs, idle over $IDLE s, page $PAGE"
measure bare-window "first frame painted" "$BUILD/bench/bare_window" >"$WORK/figures"
stop "$LAST"
bare_window=$(cat "$WORK/figures")
measure bare-webview "web page loaded" "$BUILD/bench/bare_webview" "$PAGE" >"$WORK/figures"
stop "$LAST"
bare_view=$(cat "$WORK/figures")
report "bare Qt window (first frame)" "$bare_window"
report "bare QWebEngineView" "$bare_view"

many_controls "$ROOT/demo/skin/.bench-many-controls.txt"
for skin in demo many; do
    text=$ROOT/demo/skin/demo.txt
    [ $skin = many ] && text=$ROOT/demo/skin/.bench-many-controls.txt
    controls=$(pack "$text" "launcher-bench-$skin")
    program=$WORK/demo/launcher-bench-$skin
    # shellcheck disable=SC2046 # the environment assignments are words
    measure "launcher-$skin" "web page loaded" env $(launcher_env) LAUNCHER_LOG_FIRST_PAINT=1 "$program" >"$WORK/figures"
    figures=$(cat "$WORK/figures")
    report "launcher, $controls controls" "$figures"
    hidden=$(hidden_memory "$LAST" "$WORK/launcher-$skin.log")
    echo "$hidden" | awk -v c="$controls" '{printf "%-30s hidden    %6.1f MB PSS %6.1f MB private (%5.1f dirty, %d processes)\n", "launcher hidden, " c " controls", $1, $2, $4, $3}'
    if [ $skin = demo ]; then
        hidden_cpu=$(hidden_idle "$LAST")
        echo "$hidden_cpu" | awk -v c="$controls" '{printf "%-30s hidden    idle %s %% of a core, one silent micro-client connected\n", "launcher hidden, " c " controls", $1}'
    fi
    stop "$LAST"
    eval "figures_$skin=\"$figures\" hidden_$skin=\"$hidden\" controls_$skin=$controls"
done

rm -f "$ROOT/demo/skin/.bench-many-controls.txt"
echo "$bare_view $figures_demo" | awk '{printf "page time: launcher / bare QWebEngineView %.2f (goal <= 1.1)\n", $7 / $1}'
echo "$hidden_demo" | awk '{printf "hidden: %.1f MB PSS (goal <= 60)\n", $1}'
echo "$figures_demo" | awk '{printf "shown: %.1f MB private (goal <= 100; %.1f MB of it dirty), %.1f MB PSS\n", $3, $5, $2}'
echo "$figures_demo" | awk '{printf "idle: %.3f %% of a core (goal < 0.1)\n", $6}'
echo "hidden idle with a silent micro-client: $hidden_cpu % of a core (goal < 0.2)"
# Fields: 1-2 controls, 3-8 and 9-14 the shown figures, 15-18 and 19-22 the hidden ones.
echo "$controls_demo $controls_many $figures_demo $figures_many $hidden_demo $hidden_many" |
    awk '{printf "growth for %.1fx the controls: page time %.2fx, shown PSS %.2fx, hidden PSS %.2fx (goal <= 12x for 10x)\n",
        $2 / $1, $9 / $3, $10 / $4, $19 / $15}'
