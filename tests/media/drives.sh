#!/usr/bin/env bash
# Media plugged in and pulled while the drive list watches: a private mount namespace with a
# fresh tmpfs over /media, in which tst_mediadrives mounts and unmounts media of its own.
# Usage: drives.sh <build-dir>. Exits 77 (skipped) where namespaces or mounts are refused.
set -u

build=${1:?usage: drives.sh <build-dir>}
binary="$build/tests/tst_mediadrives"
if [ ! -x "$binary" ]; then
    echo "drives.sh: $binary is not built" >&2
    exit 1
fi
if [ ! -d /media ]; then
    echo "SKIP: there is no /media folder to mount media under"
    exit 77
fi
if ! unshare -m --propagation private true 2>/dev/null; then
    echo "SKIP: a private mount namespace is refused here (unshare -m needs root)"
    exit 77
fi

exec unshare -m --propagation private bash -c '
    if ! mount -t tmpfs -o size=16k tarnwick-media /media 2>/dev/null; then
        echo "SKIP: mounting a tmpfs is refused here"
        exit 77
    fi
    TARNWICK_MEDIA=/media exec "$1"
' drives.sh "$binary"
