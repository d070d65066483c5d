#!/usr/bin/env bash
# The Open dialog on a read-only medium: in a private mount namespace, a tmpfs holding a
# writable Setup.exe, remounted read-only. tst_opendialog then checks that the file is refused
# for lying on a write-protected medium.
# Usage: open_readonly.sh <build-dir>. Exits 77 (skipped) where namespaces or mounts are refused.
set -u

build=${1:?usage: open_readonly.sh <build-dir>}
. "$(dirname "${BASH_SOURCE[0]}")/media.bash"
binary=$(media_binary open_readonly.sh "$build" tst_opendialog) || exit 1
require_mount_namespace

medium=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-medium.XXXXXX") || exit 1
trap 'rm -rf "$medium"' EXIT

unshare -m --propagation private bash -c '
    medium=$1 binary=$2
    if ! mount -t tmpfs -o size=16k,mode=0755 tarnwick-readonly "$medium" 2>/dev/null; then
        echo "SKIP: mounting a tmpfs is refused here"
        exit 77
    fi
    printf "MZ" >"$medium/Setup.exe"
    chmod 0644 "$medium/Setup.exe"
    if ! mount -o remount,ro "$medium" 2>/dev/null; then
        echo "SKIP: remounting a tmpfs read-only is refused here"
        exit 77
    fi
    TARNWICK_READONLY_MEDIUM="$medium" exec "$binary" refusesAFileOnAReadOnlyMedium
' open_readonly.sh "$medium" "$binary"
