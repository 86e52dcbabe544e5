# Sourced by the desktop tests: a private X server whose files go in "$work",
# with every process added to `pids` stopped when the test ends.
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap cleanup EXIT

start_x_server() {
    unset QT_QPA_PLATFORM   # the other tests run offscreen; these need the X server
    exec 5>"$work/display"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(head -1 "$work/display")
}
