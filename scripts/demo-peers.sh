#!/bin/sh
# Runs a command beside the demo's outside parties: the login-server simulator on 127.0.0.1:7000 (the
# first server of the built-in local list) and the account-service simulator on the deployment's port.
# Both are stopped when the command ends; a TERM or INT is handed on to the command. Meant to run inside
# the demo's private network namespace (run-demo.sh), where those ports are free.
#   DEMO_LOGIN_SIM=<program> DEMO_ACCOUNT_SIM=<program> DEMO_ACCOUNT_PORT=<port|empty> DEMO_LOG_DIR=<folder> \
#       scripts/demo-peers.sh command [arguments...]
set -u
: "${DEMO_LOGIN_SIM:?} ${DEMO_ACCOUNT_SIM:?} ${DEMO_LOG_DIR:?}"

ip link set lo up 2>/dev/null || true

peers=""
start_peer() { # log name, program, arguments...
    log="$DEMO_LOG_DIR/$1.log"
    shift
    "$@" >"$log" 2>&1 &
    pid=$!
    peers="$peers $pid"
    # The launcher connects as soon as its window is up: the peer must listen first.
    waited=0
    until grep -q "simulator on" "$log" 2>/dev/null; do
        if [ $waited -ge 100 ] || ! kill -0 $pid 2>/dev/null; then
            echo "demo-peers: $1 is not listening, see $log" >&2
            return
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

# The operator's web server, when the demo publishes documents.
if [ -n "${DEMO_NGINX_CONF:-}" ]; then
    nginx -c "$DEMO_NGINX_CONF" -p "${DEMO_NGINX_PREFIX:?}" >"$DEMO_LOG_DIR/nginx.log" 2>&1 &
    peers="$peers $!"
    waited=0
    until curl -sf -o /dev/null "http://127.0.0.1:18080/modinfo.json"; do
        if [ $waited -ge 100 ]; then
            echo "demo-peers: nginx is not serving, see $DEMO_LOG_DIR/nginx.log" >&2
            break
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
fi

start_peer login-server "$DEMO_LOGIN_SIM" 7000
if [ -n "${DEMO_ACCOUNT_PORT:-}" ]; then
    start_peer account-service "$DEMO_ACCOUNT_SIM" "$DEMO_ACCOUNT_PORT"
fi

"$@" &
command_pid=$!
trap 'kill $command_pid 2>/dev/null' TERM INT
wait $command_pid
status=$?
# A signal handed on interrupts the wait before the command has ended.
while kill -0 $command_pid 2>/dev/null; do
    wait $command_pid
    status=$?
done

# shellcheck disable=SC2086 # a list of process ids
kill $peers 2>/dev/null
wait
exit $status
