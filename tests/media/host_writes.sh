#!/usr/bin/env bash
# Writes that the medium refuses: in a private mount namespace, a 16 KiB tmpfs that the test
# fills up, and a tmpfs holding an autorun.inf and an icon, remounted read-only. Then
# tst_mediawrites checks that every refused write leaves the old files byte for byte, and, on
# media it mounts itself in the folder mounts/, that a second process swapping a folder for a
# link never leads a step off the medium and that a medium pulled mid-save keeps it all.
# Usage: host_writes.sh <build-dir>. Exits 77 (skipped) where namespaces or mounts are refused.
set -u

build=${1:?usage: host_writes.sh <build-dir>}
. "$(dirname "${BASH_SOURCE[0]}")/media.bash"
binary=$(media_binary host_writes.sh "$build" tst_mediawrites) || exit 1
require_mount_namespace

media=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-media.XXXXXX") || exit 1
trap 'rm -rf "$media"' EXIT
mkdir "$media/full" "$media/readonly" "$media/mounts"

unshare -m --propagation private bash -c '
    media=$1 binary=$2
    if ! mount -t tmpfs -o size=16k tarnwick-full "$media/full" 2>/dev/null \
        || ! mount -t tmpfs -o size=16k tarnwick-readonly "$media/readonly" 2>/dev/null; then
        echo "SKIP: mounting a tmpfs is refused here"
        exit 77
    fi
    printf "[autorun]\r\nOPEN=old.exe\r\nICON=Autorunc.ico\r\n" >"$media/readonly/autorun.inf"
    printf "old icon" >"$media/readonly/Autorunc.ico"
    if ! mount -o remount,ro "$media/readonly" 2>/dev/null; then
        echo "SKIP: remounting a tmpfs read-only is refused here"
        exit 77
    fi
    TARNWICK_FULL_MEDIUM="$media/full" TARNWICK_READONLY_MEDIUM="$media/readonly" \
        TARNWICK_MOUNT_FOLDER="$media/mounts" exec "$binary"
' host_writes.sh "$media" "$binary"
