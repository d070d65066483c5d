# Sourced by the scripts that run programs on an X server of their own, tests and benchmarks
# (not a test itself). Needs Xvfb and xdpyinfo.

# start_xvfb FIRST LAST GEOMETRY LOG: starts Xvfb on the first free display from :FIRST to
# :LAST and waits until it answers; sets `display` (":N") and `xvfb` (its process), or leaves
# `display` empty when none would start. The caller stops it. A display that another script
# takes at the same moment is passed over: the server that answers there must be ours, the
# one its lock file names. The server never resets: by default Xvfb resets whenever its last
# client leaves, and drops a client whose connection is being set up at that moment (the
# readiness probe leaving as the program arrives is enough).
start_xvfb() {
    local number
    display=""
    xvfb=""
    for number in $(seq "$1" "$2"); do
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        Xvfb ":$number" -screen 0 "$3" -nolisten tcp -noreset >"$4" 2>&1 &
        xvfb=$!
        for _ in $(seq 100); do
            if [[ $(tr -d ' \n' 2>/dev/null <"/tmp/.X$number-lock") == "$xvfb" ]] \
                && xdpyinfo -display ":$number" >/dev/null 2>&1; then
                display=:$number
                return
            fi
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.05
        done
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        xvfb=""
    done
}
