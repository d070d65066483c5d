#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests share (created once, reused by later runs) and
# starts its wine server, which stays up until wine-prefix.sh --stop, so that the tests,
# run in parallel, do not each start one. The prefix has the fonts Wine ships (text falls
# back to a bitmap serif font without them) and the drives the drive tests expect:
#   t:  a removable drive with the label TARNTEST, a folder beside the prefix, with an
#       autorun.inf naming a program and the program's own icon; its folder "inside" is a
#       link to its own folder "sub", "outside" a link out of the drive;
#   u:  a CD drive without a disc;
#   com9: a serial port that is a file off the drives, so that a test sees whether a device
#       name was opened;
# and the network share \\tarnserver\art (dosdevices/unc/), a folder beside the prefix holding
# the program's icon as Disk.ico, a folder Sub, and "outside", a link out of the share.
#
#   wine-prefix.sh PREFIX          set up and start the server
#   wine-prefix.sh --stop PREFIX   stop the server
set -euo pipefail

wine=$(dirname "$0")/wine
if [[ ${1:-} == --stop ]]; then
    WINEPREFIX=$2 wineserver -k >/dev/null 2>&1 || true
    exit 0
fi
prefix=${1:?usage: wine-prefix.sh PREFIX}
export WINEPREFIX=$prefix
unset DISPLAY

if [[ ! -f $prefix/system.reg ]]; then
    rm -rf "$prefix"
    # Each step has a limit of its own within CTest's minute, so that a hung one shows its log.
    timeout 50 "$wine" wineboot --init >"$prefix.log" 2>&1 </dev/null \
        || { cat "$prefix.log" >&2; exit 1; }
    timeout 10 wineserver -w
    cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
fi

drives=$prefix-drives
mkdir -p "$drives/t/sub" "$drives/outside"
echo TARNTEST >"$drives/t/.windows-label"
echo "inside the drive" >"$drives/t/sub/file.txt"
cp "$(dirname "$0")/../../resources/tarnwick.ico" "$drives/t/Tarnstick.ico"
printf '[autorun]\r\nOPEN=Setup\\Install.exe\r\nICON=Tarnstick.ico\r\n' >"$drives/t/autorun.inf"
echo "outside the drive" >"$drives/outside/file.txt"
echo "a serial port" >"$drives/com9"
ln -sfn sub "$drives/t/inside"
ln -sfn "$drives/outside" "$drives/t/outside"
ln -sfn "$drives/t" "$prefix/dosdevices/t:"
ln -sfn "$drives/no-disc" "$prefix/dosdevices/u:"
ln -sfn "$drives/com9" "$prefix/dosdevices/com9"
mkdir -p "$drives/share/Sub" "$prefix/dosdevices/unc/tarnserver"
cp "$(dirname "$0")/../../resources/tarnwick.ico" "$drives/share/Disk.ico"
ln -sfn "$drives/outside" "$drives/share/outside"
ln -sfn "$drives/share" "$prefix/dosdevices/unc/tarnserver/art"

# Every Wine process here has its output in a log: a wine server it starts stays behind,
# and would keep ctest waiting for the end of the output it inherited.
log=$prefix.log
# Wine reads the drive types as its server starts; "floppy" is its removable type. Without
# an X display, Wine's null display driver still gives programs their top-level windows,
# where the system's drive announcements arrive.
wineserver -k >>"$log" 2>&1 || true
wineserver -w
cat >"$prefix/drives.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"t:"="floppy"
"u:"="cdrom"

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="x11,null"
REG
# Z: is the Unix root.
timeout 15 "$wine" regedit /S "Z:${prefix//\//\\}\\drives.reg" >>"$log" 2>&1
wineserver -k >>"$log" 2>&1 || true
wineserver -w
wineserver -p </dev/null >>"$log" 2>&1
# The first program of a session starts Wine's own services, which stay with the server;
# started by a test, they would hold on to that test's output.
timeout 15 "$wine" reg query 'HKLM\Software\Wine\Drives' </dev/null >>"$log" 2>&1
