#!/usr/bin/env bash
# Start-up under Wine: the Windows build's tarnwick.exe against its bare window, the same
# program less Tarnwick's own work (bench/bare_window.cpp), both under Wine on its desktop on a
# private Xvfb server, runs alternating. Each run is timed from starting the program to
# its first visible window, inside Wine (tests/windows/first_window.cpp), so Wine's own start
# does not count. Prints each run, the medians and the ratio (target: at most 1.1).
#
# Usage: bench/startup-wine.sh [build-dir] [runs]      default build-windows, 15 runs
# The build folder is the windows preset's, built (scripts/check-windows builds it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-windows}")
runs=${2:-15}
wine=$PWD/tests/windows/wine
for program in tarnwick.exe bare_window.exe first_window.exe; do
    [[ -f $build/$program ]] || { echo "startup-wine.sh: $build/$program is not built" >&2; exit 1; }
done
for tool in Xvfb xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "startup-wine.sh: $tool is not installed" >&2; exit 1; }
done

. tests/windows/wine.bash

# The tests' Wine prefix, and where the programs find Qt and the compiler's runtime.
prefix=$build/wine-prefix
bash tests/windows/wine-prefix.sh "$prefix"
qt=$(sed -n 's/^TARNWICK_WINDOWS_QT:PATH=//p' "$build/CMakeCache.txt")
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
export WINEPREFIX=$prefix
export WINEPATH="$(windows_path "$qt/bin");$(windows_path "$runtime");$(windows_path "$pthread")"
unset WINEQT_QPA_PLATFORM

xvfb=""
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    bash tests/windows/wine-prefix.sh --stop "$prefix"
}
trap cleanup EXIT
start_xvfb 190 199 800x600x24 /dev/null
[[ -n $display ]] || { echo "startup-wine.sh: no Xvfb server could start on :190 to :199" >&2; exit 1; }

# Milliseconds from start to window of one run; both programs start on c:.
run() {
    (cd "$prefix/drive_c" && DISPLAY=$display timeout 120 "$wine" explorer /desktop=bench,800x600 \
        "$(windows_path "$build/first_window.exe")" "$(windows_path "$build/$1")" 2>/dev/null) \
        | tr -d '\r' | sed -n 's/^\([0-9.]*\) ms$/\1/p'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run tarnwick.exe >/dev/null # warms the caches
run bare_window.exe >/dev/null
: >"$build/startup-tarnwick.txt"
: >"$build/startup-bare.txt"
for index in $(seq "$runs"); do
    t=$(run tarnwick.exe)
    b=$(run bare_window.exe)
    [[ -n $t && -n $b ]] || { echo "startup-wine.sh: a program showed no window" >&2; exit 1; }
    echo "$t" >>"$build/startup-tarnwick.txt"
    echo "$b" >>"$build/startup-bare.txt"
    printf 'run %2d: tarnwick %7.1f ms, bare window %7.1f ms\n' "$index" "$t" "$b"
done
t=$(median <"$build/startup-tarnwick.txt")
b=$(median <"$build/startup-bare.txt")
echo "median tarnwick under Wine: $t ms"
echo "median bare window under Wine: $b ms"
awk -v t="$t" -v b="$b" 'BEGIN {
    r = t / b
    printf "ratio tarnwick / bare window under Wine: %.2f (target: at most 1.1, %s)\n", r, r <= 1.1 ? "met" : "missed"
}'
