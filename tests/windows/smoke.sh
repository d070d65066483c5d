#!/usr/bin/env bash
# Starts tarnwick.exe under Wine on a private Xvfb server, in a Wine desktop window (Xvfb has
# no window manager; Wine's desktop draws the title bars), from the removable drive t: of the
# test prefix, and checks that its window shows with that drive loaded: the title names it,
# so the drive list was filled and its current drive chosen. Saves a screenshot of it.
# Skips (77) without Xvfb or ImageMagick's import.
#
#   smoke.sh TARNWICK_EXE FIRST_WINDOW_EXE SCREENSHOT   (WINEPREFIX and WINEPATH set)
set -euo pipefail

tarnwick=${1:?usage: smoke.sh TARNWICK_EXE FIRST_WINDOW_EXE SCREENSHOT}
first_window=${2:?}
screenshot=${3:?}
expected_title="T: (Tarntest) - Tarnwick"
wine=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine
for tool in Xvfb import xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "smoke.sh: $tool is not installed: skipped" >&2
        exit 77
    fi
done

. "$(dirname "${BASH_SOURCE[0]}")/wine.bash"
work=$(mktemp -d)
xvfb=""
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 180 189 640x360x24 "$work/xvfb.log"
if [[ -z $display ]]; then
    echo "smoke.sh: no Xvfb server could start on :180 to :189" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

# Wine takes the folder the program starts in from the Unix one: t:\ of the prefix.
cd "$WINEPREFIX-drives/t"
: >"$work/run.log"
env -u WINEQT_QPA_PLATFORM DISPLAY="$display" timeout 40 "$wine" explorer /desktop=tarnwick,640x360 \
    "$(windows_path "$first_window")" --keep 4000 "$(windows_path "$tarnwick")" \
    >"$work/run.log" 2>"$work/wine.log" &
run=$!
for _ in $(seq 300); do
    [[ $(wc -l <"$work/run.log") -ge 2 ]] && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
done
sleep 1.5 # the first paint after mapping
import -display "$display" -window root "$screenshot"
wait "$run" || true
tr -d '\r' <"$work/run.log" >"$work/run.txt"
cat "$work/run.txt"
[[ -s $work/run.txt ]] || cat "$work/wine.log" >&2
title=$(sed -n 2p "$work/run.txt")
if [[ $title != "$expected_title" ]]; then
    echo "smoke.sh: the window's title is '$title', expected '$expected_title'" >&2
    exit 1
fi
echo "smoke.sh: tarnwick.exe showed '$title'; screenshot in $screenshot"
