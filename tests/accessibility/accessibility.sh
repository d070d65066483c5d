#!/usr/bin/env bash
# Reads the main window through the accessibility bus, as a screen reader would. Tarnwick
# starts under Xvfb and AT-SPI on a USB stick of its own (a tmpfs under /media in a private
# mount namespace, holding an autorun.inf), so the stick is its current drive; a pyatspi
# client then checks from outside the program what the drive list and the Run box tell.
# Usage: accessibility.sh <tarnwick executable>. Exit status 77: skipped.
set -euo pipefail

launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3
label=stick
here=$(dirname "$(realpath "$0")")

skip() {
    echo "accessibility: skipped: $*"
    exit 77
}

# Outside: check the tools, then go on in a mount namespace of our own.
outside() {
    local program=$1
    [ -x "$program" ] || { echo "accessibility: no program at $program" >&2; exit 1; }
    for tool in Xvfb xdpyinfo dbus-run-session unshare mount; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    [ -x "$launcher" ] || skip "$launcher is not installed (at-spi2-core)"
    [ -x "$python" ] || skip "$python is not installed"
    "$python" -c 'import pyatspi' 2>/dev/null || skip "pyatspi is not installed (python3-pyatspi)"
    unshare -m true 2>/dev/null || skip "unshare -m is refused here (it needs root)"
    exec unshare -m bash "$0" --namespace "$(realpath "$program")"
}

# In the namespace: a tmpfs over /media keeps the real one out of sight and untouched, and a
# small one inside it is the stick.
namespace() {
    local program=$1
    mount -t tmpfs -o size=16k tmpfs /media 2>/dev/null || skip "mounting a tmpfs is refused here"
    mkdir "/media/$label"
    mount -t tmpfs -o size=16k tmpfs "/media/$label"
    printf '[autorun]\r\nopen=setup.exe\r\nicon=stick.ico\r\n' >"/media/$label/autorun.inf"
    cd "/media/$label"
    exec dbus-run-session -- bash "$here/accessibility.sh" --session "$program"
}

# In a D-Bus session of our own: X server, accessibility bus, the program, the client.
pids=()
runtime=""
stop() {
    # The program first, the X server last, so that nothing loses its display under it.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    [ -z "$runtime" ] || rm -rf "$runtime"
}

session() {
    local program=$1 display xvfb
    trap stop EXIT
    runtime=$(mktemp -d)
    . "$here/../support/xvfb.bash"
    start_xvfb 81 89 1024x768x24 "$runtime/xvfb.log"
    [ -n "$xvfb" ] && pids+=("$xvfb")
    [ -n "$display" ] || { echo "accessibility: no X server could start on :81 to :89" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }
    export DISPLAY=$display XDG_RUNTIME_DIR=$runtime

    "$launcher" --launch-immediately &
    pids+=($!)
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" &
    pids+=($!)

    "$python" "$here/client.py" --label "$label" --run setup.exe
}

case "${1:-}" in
--namespace) namespace "$2" ;;
--session) session "$2" ;;
*) outside "${1:?usage: accessibility.sh <tarnwick executable>}" ;;
esac
