#!/usr/bin/env bash
# Saving onto real media: a full medium, a read-only one, and one whose autorun file is spelt
# in upper case. Each is a small tmpfs under /media in a private mount namespace, so nothing
# outside this script's own namespace is touched.
set -euo pipefail

build=${1:?usage: save_on_media.sh <build folder>}
. "$(dirname "${BASH_SOURCE[0]}")/media.bash"
binary=$(media_binary save_on_media.sh "$build" tst_saveonmedia)
require_mount_namespace

exec unshare -m bash -s "$binary" <<'INNER'
set -euo pipefail
binary=$1
skip() {
    echo "SKIP: $1"
    exit 77
}
mount --make-rprivate / 2>/dev/null || skip "mount propagation cannot be made private"
mkdir -p /media 2>/dev/null || skip "no /media folder to mount on"
# A scratch /media of our own hides the real one for this namespace only.
mount -t tmpfs -o size=64k tarnwick-media /media 2>/dev/null || skip "mount is refused here"
mkdir /media/FULL /media/READONLY /media/UPPER

old='[autorun]\r\nopen=old.exe\r\n'

mount -t tmpfs -o size=16k tarnwick-full /media/FULL
printf "$old" >/media/FULL/autorun.inf
# Fill what is left; dd ends with "No space left on device".
dd if=/dev/zero of=/media/FULL/filler bs=1k 2>/dev/null || true

mount -t tmpfs -o size=16k tarnwick-readonly /media/READONLY
printf "$old" >/media/READONLY/autorun.inf
mount -o remount,ro /media/READONLY

mount -t tmpfs -o size=16k tarnwick-upper /media/UPPER
printf "$old" >/media/UPPER/AUTORUN.INF

TARNWICK_FULL_MEDIUM=/media/FULL \
TARNWICK_READONLY_MEDIUM=/media/READONLY \
TARNWICK_UPPER_CASE_MEDIUM=/media/UPPER \
    "$binary"
INNER
