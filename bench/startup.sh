#!/usr/bin/env bash
# Start-up time: from exec to the mapped main window, which tarnwick maps only once the first
# drive is loaded, against a bare Qt window of the same kind with the same kinds and number of
# controls (bench/bare_window.cpp). Runs alternate between the two on a private Xvfb server; prints each
# run, the medians and the ratio (target: at most 1.05).
#
# Usage: bench/startup.sh <build-dir> [runs]      default 301 runs of each
#
# One run's time strays by a few ms either way on a shared machine, so a median of 51 runs
# moves by some 2 %; one of 301 (about 20 s) by under 1 %.
set -euo pipefail

build=$(realpath "${1:?usage: startup.sh <build-dir> [runs]}")
runs=${2:-301}
tarnwick=$build/tarnwick
bare=$build/bench/bare_window
for program in "$tarnwick" "$bare"; do
    if [[ ! -x $program ]]; then
        echo "startup.sh: $program is not built" >&2
        exit 1
    fi
done
for tool in Xvfb xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "startup.sh: $tool is not installed (apt-get install xvfb x11-utils)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb=
cleanup() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A server of our own, on the first free display from :91 up.
. "$(dirname "$0")/../tests/support/xvfb.bash"
start_xvfb 91 99 1280x800x24 "$work/xvfb.log"
if [[ -z $display ]]; then
    echo "startup.sh: no Xvfb server could start on :91 to :99:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

# The programs start in an empty folder under a private home, so the current drive is c:
# and nothing of the user's desktop settings comes into the measurement.
mkdir -p "$work/home" "$work/cwd"
chmod 700 "$work/home"
cd "$work/cwd"
# A desktop session has a message bus, which Qt's accessibility support connects to as the
# first widget changes. Without one, every run would pay for starting a bus of its own.
bus=()
if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
    if command -v dbus-run-session >/dev/null; then
        bus=(dbus-run-session --)
    else
        echo "startup.sh: no session bus and no dbus-run-session: each run starts a bus" >&2
    fi
fi
env -u QT_QPA_PLATFORM DISPLAY="$display" HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/home" \
    "${bus[@]}" python3 - "$runs" "$tarnwick" "$bare" 2> >(grep -v 'Failed to set fd limit' >&2) <<'EOF'
import ctypes
import ctypes.util
import select
import statistics
import subprocess
import sys
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
TIMEOUT = 20.0  # seconds

runs = int(sys.argv[1])
programs = {
    "tarnwick": [sys.argv[2]],
    "bare window": [sys.argv[3]],
}

xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("startup.sh: cannot open the Xvfb display")
# Every top-level window mapped on the server, whichever client maps it.
xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
xlib.XSync(display, 0)
connection = xlib.XConnectionNumber(display)
event = (ctypes.c_long * 24)()  # XEvent


def next_map(deadline, process):
    while True:
        while xlib.XPending(display):
            xlib.XNextEvent(display, event)
            if ctypes.c_int.from_buffer(event).value == MAP_NOTIFY:
                return True
        if process.poll() is not None or time.monotonic() > deadline:
            return False
        select.select([connection], [], [], 0.01)


def run(name):
    xlib.XSync(display, 1)  # drops what earlier runs left behind
    start = time.monotonic()
    process = subprocess.Popen(programs[name], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mapped = next_map(start + TIMEOUT, process)
    elapsed = (time.monotonic() - start) * 1000
    process.terminate()
    process.wait()
    if not mapped:
        sys.exit(f"startup.sh: {name} showed no window")
    return elapsed


for name in programs:  # warm the caches
    run(name)
times = {name: [] for name in programs}
for index in range(runs):
    for name in programs:
        times[name].append(run(name))
    print(f"run {index + 1:2}: " + ", ".join(f"{name} {times[name][-1]:6.1f} ms" for name in programs))

medians = {name: statistics.median(values) for name, values in times.items()}
for name, median in medians.items():
    print(f"median {name}: {median:.1f} ms")
ratio = medians["tarnwick"] / medians["bare window"]
print(f"ratio tarnwick / bare window: {ratio:.3f} (target: at most 1.05, {'met' if ratio <= 1.05 else 'missed'})")
EOF
