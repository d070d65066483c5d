#!/usr/bin/env bash
# Tarnwick started from a folder of a stick, which then unmounts (not lazily) while the window
# runs: a private mount namespace with a fresh tmpfs over /media, under which
# tst_startedfromstick mounts its sticks and starts the window, and the program itself.
# Usage: started_from_stick.sh <build-dir>. Exits 77 (skipped) where namespaces or mounts are
# refused.
set -u

build=${1:?usage: started_from_stick.sh <build-dir>}
. "$(dirname "${BASH_SOURCE[0]}")/media.bash"
binary=$(media_binary started_from_stick.sh "$build" tst_startedfromstick) || exit 1
program=$(realpath "$build/tarnwick")
require_mount_namespace

exec unshare -m --propagation private bash -c '
    mkdir -p /media 2>/dev/null || { echo "SKIP: no /media folder to mount on"; exit 77; }
    # A scratch /media of our own hides the real one for this namespace only.
    if ! mount -t tmpfs -o size=16k tarnwick-media /media 2>/dev/null; then
        echo "SKIP: mounting a tmpfs is refused here"
        exit 77
    fi
    TARNWICK_MEDIA=/media TARNWICK_PROGRAM=$2 exec "$1"
' started_from_stick.sh "$binary" "$program"
