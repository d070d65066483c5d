#!/usr/bin/env bash
# A medium that stops answering on command: staller.py, a FUSE file system of our own, mounted
# at /media/STALL in a private mount namespace and passing every call through to a folder,
# except the calls tst_stalledmedium tells it to hold. The test checks that the window goes on
# while a call is held and that each operation then fails as not ready; the medium is stopped
# as the test ends. Usage: stalled_medium.sh <build-dir>. Exits 77 (skipped) where namespaces,
# mounts or FUSE are not to be had.
set -u

build=${1:?usage: stalled_medium.sh <build-dir>}
. "$(dirname "${BASH_SOURCE[0]}")/media.bash"
binary=$(media_binary stalled_medium.sh "$build" tst_stalledmedium) || exit 1
staller=$(realpath "$(dirname "${BASH_SOURCE[0]}")/staller.py")
require_mount_namespace
# Debian's fusepy, for the system's Python (not one of a virtual environment).
python=/usr/bin/python3
if ! "$python" -c 'import fusepy' 2>/dev/null; then
    echo "SKIP: no FUSE for the stalling medium (apt-get install python3-fusepy)"
    exit 77
fi
if [ ! -c /dev/fuse ]; then
    echo "SKIP: no /dev/fuse for the stalling medium"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-stall.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

unshare -m --propagation private bash -c '
    work=$1 binary=$2 python=$3 staller=$4
    skip() {
        echo "SKIP: $1"
        exit 77
    }
    mkdir -p /media 2>/dev/null || skip "no /media folder to mount on"
    # A scratch /media of our own hides the real one for this namespace only.
    mount -t tmpfs -o size=64k tarnwick-media /media 2>/dev/null || skip "mount is refused here"
    mount -t tmpfs -o size=4m tarnwick-stall "$work" || skip "mount is refused here"
    mkdir /media/STALL "$work/folder" "$work/control"
    "$python" "$staller" "$work/folder" /media/STALL "$work/control" 2>"$work/staller.log" &
    staller_pid=$!
    stop() {
        kill "$staller_pid" 2>/dev/null
        wait "$staller_pid" 2>/dev/null
        umount -l /media/STALL 2>/dev/null
    }
    trap stop EXIT
    for _ in $(seq 200); do
        grep -q " /media/STALL " /proc/self/mountinfo && break
        kill -0 "$staller_pid" 2>/dev/null || break
        sleep 0.05
    done
    if ! grep -q " /media/STALL " /proc/self/mountinfo; then
        cat "$work/staller.log"
        skip "the stalling medium did not mount (FUSE refused here)"
    fi
    TARNWICK_STALL_MEDIUM=/media/STALL TARNWICK_STALL_FOLDER="$work/folder" \
        TARNWICK_STALL_CONTROL="$work/control" "$binary"
' stalled_medium.sh "$work" "$binary" "$python" "$staller"
