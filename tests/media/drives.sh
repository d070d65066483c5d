#!/usr/bin/env bash
# Media plugged in and pulled while the drive list watches: a private mount namespace with a
# fresh tmpfs over /media, in which tst_mediadrives mounts and unmounts media of its own.
# Usage: drives.sh <build-dir>. Exits 77 (skipped) where namespaces or mounts are refused.
set -u

build=${1:?usage: drives.sh <build-dir>}
. "$(dirname "${BASH_SOURCE[0]}")/media.bash"
binary=$(media_binary drives.sh "$build" tst_mediadrives) || exit 1
if [ ! -d /media ]; then
    echo "SKIP: there is no /media folder to mount media under"
    exit 77
fi
require_mount_namespace

exec unshare -m --propagation private bash -c '
    if ! mount -t tmpfs -o size=16k tarnwick-media /media 2>/dev/null; then
        echo "SKIP: mounting a tmpfs is refused here"
        exit 77
    fi
    TARNWICK_MEDIA=/media exec "$1"
' drives.sh "$binary"
