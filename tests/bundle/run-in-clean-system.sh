#!/bin/sh
# Runs a program of a player's folder in the clean system (scripts/clean-system.sh) beside the operator's
# web server, as root: in a network namespace of its own with loopback only, nginx serves the operator's
# documents there, and the program runs chrooted into the tree, in a mount namespace of its own, with
#   /home/player      the player's folder (read-write)
#   /tmp/.X11-unix    the host's X sockets, so that DISPLAY reaches the host's Xvfb
#   /proc, /dev       the kernel's
# and nothing of the host's environment. A TERM is handed on to the program; nginx ends with it.
#   run-in-clean-system.sh TREE PLAYER_FOLDER DISPLAY PROGRAM_IN_TREE NGINX_CONF NGINX_PREFIX
set -eu
if [ "${CLEAN_SYSTEM_INSIDE:-}" != 1 ]; then
    CLEAN_SYSTEM_INSIDE=1 exec unshare --mount --net --propagation private -- "$0" "$@"
fi
tree=$1 player=$2 display=$3 program=$4 nginx_conf=$5 nginx_prefix=$6

ip link set lo up
nginx -c "$nginx_conf" -p "$nginx_prefix" &
nginx=$!
waited=0
until [ -s "$nginx_prefix/nginx.pid" ]; do
    [ $waited -lt 100 ] || { echo "run-in-clean-system: nginx did not start" >&2; exit 1; }
    sleep 0.1
    waited=$((waited + 1))
done

mkdir -p "$tree/home/player" "$tree/tmp/.X11-unix"
mount --bind "$player" "$tree/home/player"
mount --bind /tmp/.X11-unix "$tree/tmp/.X11-unix"
mount -t proc proc "$tree/proc"
mount --rbind /dev "$tree/dev"

chroot "$tree" /usr/bin/env -i HOME=/home/player DISPLAY="$display" XDG_RUNTIME_DIR=/home/player/.run \
    PATH=/usr/bin:/bin LANG=C.UTF-8 LAUNCHER_LOG_FIRST_PAINT=1 "$program" &
child=$!
trap 'kill -TERM $child 2>/dev/null' TERM INT
status=0
wait $child || status=$?
# A trapped signal ends the first wait early; the program is still ending.
wait $child 2>/dev/null || true
kill $nginx 2>/dev/null || true
wait $nginx 2>/dev/null || true
exit $status
