#!/usr/bin/env bash
# The installer in a real window on the test display (Xvfb), under a window manager as a user
# has one: it opens titled qv_installer with a 600-pixel square client area, lays itself out
# anew when resized to 750, and closing the window ends it with exit code 0. A screenshot is
# saved at each size. Drive C and the temporary folder are fresh folders of the test's own.
# usage: window_smoke.sh NAME SCREENSHOT_DIR COMMAND...
set -euo pipefail
name=$1 shots=$2
shift 2
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" TMPDIR="$work" WINEDEBUG=-all
mkdir -p "$WINEPREFIX" "$shots"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

openbox --sm-disable >/dev/null 2>&1 & wm=$!
for _ in $(seq 40); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.25; done
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    kill "$wm" 2>/dev/null
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

"$@" & app=$!

# The visible window of that title; some platforms replace the first one they make, so the
# search is made again until the same window has been found twice in a row.
find_window() { xdotool search --onlyvisible --name '^qv_installer$' 2>/dev/null | tail -n 1 || true; }
window= previous=
for _ in $(seq 240); do
    window=$(find_window)
    [ -n "$window" ] && [ "$window" = "$previous" ] && break
    previous=$window
    kill -0 "$app" 2>/dev/null || break
    sleep 0.5
done
if [ -z "$window" ]; then
    echo "FAIL: no window titled qv_installer appeared"
    echo "0 passed, 1 failed"
    exit 1
fi

size() { xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p' || true; }
settle() {
    for _ in $(seq 40); do [ "$(size)" = "$1" ] && break; sleep 0.25; done
    sleep 1
}

settle 600x600
[ "$(size)" = 600x600 ] || fail "the client area is $(size), expected 600x600"
import -window "$window" "$shots/${name}_600.png"

xdotool windowsize "$window" 750 750
settle 750x750
[ "$(size)" = 750x750 ] || fail "after resizing the client area is $(size), expected 750x750"
import -window "$window" "$shots/${name}_750.png"

wmctrl -i -c "$(printf "0x%x" "$window")" || fail "the window manager could not close the window"
status=0
for _ in $(seq 60); do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$app" 2>/dev/null; then
    fail "closing the window did not end the program"
else
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with exit code $status"
fi
app=

echo "screenshots: $shots/${name}_600.png $shots/${name}_750.png"
echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed"
[ "$failures" -eq 0 ]
