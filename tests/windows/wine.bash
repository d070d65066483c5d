# Sourced by the scripts that run Tarnwick's Windows build under Wine on an X server of their
# own (not a test itself).

# A Unix path as Wine names it: Z: is the Unix root.
windows_path() {
    local path
    path=$(realpath "$1")
    echo "Z:${path//\//\\}"
}

# start_xvfb FIRST LAST GEOMETRY LOG: starts Xvfb on the first free display from :FIRST to
# :LAST and waits until it answers; sets `display` (":N") and `xvfb` (its process), or leaves
# `display` empty when none would start. The caller stops it.
start_xvfb() {
    local number
    display=""
    xvfb=""
    for number in $(seq "$1" "$2"); do
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        Xvfb ":$number" -screen 0 "$3" -nolisten tcp >"$4" 2>&1 &
        xvfb=$!
        for _ in $(seq 100); do
            xdpyinfo -display ":$number" >/dev/null 2>&1 && { display=:$number; return; }
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.05
        done
        wait "$xvfb" 2>/dev/null || true
        xvfb=""
    done
}
