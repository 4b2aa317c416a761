#!/usr/bin/env bash
# Makes the clean Debian 12 system that the player bundle is tried in (tests/bundle): a minimal bookworm
# tree with only what any desktop has (GL, EGL, fontconfig and CJK fonts) and xkb-data, whose keyboard
# maps the web engine reads from their fixed system path (without them it aborts the launcher). No Qt, no X libraries beyond what those
# packages pull in: the bundle must carry everything else. Made once, as root; a finished tree is kept.
#   scripts/clean-system.sh [DIR]      (default build/clean-system/bookworm)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE=${1:-$ROOT/build/clean-system/bookworm}
PACKAGES=libgl1,libegl1,libfontconfig1,fonts-noto-cjk,xkb-data

# The mark, written last, names the packages: a tree whose making was interrupted, or one made with other
# packages, is made again.
MARK="$TREE/.clean-system-ready"
if [ -f "$MARK" ] && [ "$(cat "$MARK")" = "$PACKAGES" ]; then
    exit 0
fi
"$ROOT/scripts/deps.sh" bundle
rm -rf "$TREE" "$TREE.part"
mkdir -p "$(dirname "$TREE")"
MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
debootstrap --variant=minbase --include="$PACKAGES" bookworm "$TREE.part" "$MIRROR"
# Nothing of the package cache is needed to run the bundle.
rm -rf "$TREE.part/var/cache/apt/archives/"*.deb
mv "$TREE.part" "$TREE"
echo "$PACKAGES" > "$MARK"
