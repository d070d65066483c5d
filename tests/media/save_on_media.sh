#!/usr/bin/env bash
# Saving onto real media, and removing from them: a full medium, a read-only one, one whose
# autorun file is spelt in upper case, one with a file mounted over autorun.inf, an ext4 one whose
# autorun.inf is immutable, and an empty one for crafted names. Each is a small file system
# under /media in a private mount namespace, so nothing outside this script's own namespace is
# touched. The ext4 medium is left out, and its test skipped, where mkfs.ext4, loop devices or
# chattr are missing or refused.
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
mkdir /media/FULL /media/READONLY /media/UPPER /media/MOUNTED /media/IMMUTABLE /media/CRAFTED

old='[autorun]\r\nopen=old.exe\r\nicon=Autorune.ico\r\n'

mount -t tmpfs -o size=16k tarnwick-full /media/FULL
printf "$old" >/media/FULL/autorun.inf
# Fill what is left; dd ends with "No space left on device".
dd if=/dev/zero of=/media/FULL/filler bs=1k 2>/dev/null || true

mount -t tmpfs -o size=16k tarnwick-readonly /media/READONLY
printf "$old" >/media/READONLY/autorun.inf
mount -o remount,ro /media/READONLY

mount -t tmpfs -o size=16k tarnwick-upper /media/UPPER
printf "$old" >/media/UPPER/AUTORUN.INF

# A file mounted over autorun.inf, as some stick "vaccines" do: it cannot be replaced (EBUSY).
mount -t tmpfs -o size=64k tarnwick-mounted /media/MOUNTED
printf "$old" >/media/MOUNTED/autorun.inf
printf "old icon" >/media/MOUNTED/Autorune.ico
printf "$old" >/media/held.inf
mount --bind /media/held.inf /media/MOUNTED/autorun.inf

# An immutable autorun.inf, as other "vaccines" leave it (EPERM, even for root).
immutable=""
image=$(mktemp "${TMPDIR:-/tmp}/tarnwick-ext4.XXXXXX")
loop=""
cleanup() {
    [ -n "$immutable" ] && chattr -i "$immutable/autorun.inf" 2>/dev/null
    [ -n "$immutable" ] && umount "$immutable"
    [ -n "$loop" ] && losetup -d "$loop"
    rm -f "$image"
}
trap cleanup EXIT
if command -v mkfs.ext4 >/dev/null && command -v chattr >/dev/null \
    && truncate -s 8M "$image" && mkfs.ext4 -q "$image" 2>/dev/null \
    && loop=$(losetup -f --show "$image" 2>/dev/null) \
    && mount "$loop" /media/IMMUTABLE 2>/dev/null; then
    immutable=/media/IMMUTABLE
    rmdir "$immutable/lost+found"
    printf "$old" >"$immutable/autorun.inf"
    printf "old icon" >"$immutable/Autorune.ico"
    if ! chattr +i "$immutable/autorun.inf" 2>/dev/null; then
        echo "the ext4 medium cannot make autorun.inf immutable here; its test is skipped"
        umount "$immutable"
        immutable=""
    fi
else
    loop=${loop:-}
    echo "no ext4 medium can be made here (mkfs.ext4, a loop device, chattr); its test is skipped"
fi

mount -t tmpfs -o size=64k tarnwick-crafted /media/CRAFTED

status=0
TARNWICK_FULL_MEDIUM=/media/FULL \
TARNWICK_READONLY_MEDIUM=/media/READONLY \
TARNWICK_UPPER_CASE_MEDIUM=/media/UPPER \
TARNWICK_MOUNTED_OVER_MEDIUM=/media/MOUNTED \
TARNWICK_IMMUTABLE_MEDIUM=$immutable \
TARNWICK_CRAFTED_MEDIUM=/media/CRAFTED \
    "$binary" || status=$?
exit $status
INNER
