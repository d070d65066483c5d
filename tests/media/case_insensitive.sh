#!/usr/bin/env bash
# Saving onto a case-insensitive medium, as most sticks are: a small exFAT image on a loop
# device, mounted through FUSE in a private mount namespace, on which tst_drivefiles saves and
# deletes autorun.inf beside an AUTORUN.INF. The medium has no unnamed files and cannot swap two
# entries, so the fallbacks for both serve there: a save killed mid-copy, and a pair of files put
# in place, and undone, by renaming aside.
# Usage: case_insensitive.sh <build-dir>. Exits 77 (skipped) where the tools, loop devices,
# FUSE or namespaces are missing or refused.
set -u

build=${1:?usage: case_insensitive.sh <build-dir>}
. "$(dirname "${BASH_SOURCE[0]}")/media.bash"
binary=$(media_binary case_insensitive.sh "$build" tst_drivefiles) || exit 1
require_mount_namespace
for tool in mkfs.exfat mount.exfat-fuse losetup; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (exfatprogs, exfat-fuse, mount)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-exfat.XXXXXX") || exit 1
loop=""
cleanup() {
    [ -n "$loop" ] && losetup -d "$loop"
    rm -rf "$work"
}
trap cleanup EXIT
truncate -s 16M "$work/stick.img" && mkfs.exfat -L TARNSTICK "$work/stick.img" >/dev/null || exit 1
if ! loop=$(losetup -f --show "$work/stick.img" 2>/dev/null); then
    loop=""
    echo "SKIP: no loop device can be set up here"
    exit 77
fi
mkdir "$work/stick"

# The FUSE daemon lives in the namespace: unmounted before leaving, it ends with it.
unshare -m --propagation private bash -c '
    loop=$1 stick=$2 binary=$3
    if ! mount.exfat-fuse "$loop" "$stick" >/dev/null 2>&1; then
        echo "SKIP: mounting exFAT through FUSE is refused here"
        exit 77
    fi
    TARNWICK_CASE_INSENSITIVE_MEDIUM="$stick" "$binary" caseInsensitiveMediumKeepsTheSavedFile \
        killedSaveOnAMediumWithoutUnnamedFiles pairOnAMediumThatCannotSwapEntries
    status=$?
    umount "$stick"
    exit $status
' case_insensitive.sh "$loop" "$work/stick" "$binary"
