#!/usr/bin/env bash
# The Windows executable in Wine's virtual desktop, which draws window frames as Windows does:
# dragging the frame's corner leaves a square client area, and so does dragging it again.
# usage: frame_drag.sh SCREENSHOT_DIR EXECUTABLE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
shots=$1 exe=$2
mkdir -p "$shots"
fresh_prefix wine
wine explorer /desktop=qvframe,1200x1000 "$exe" >/dev/null 2>&1 &

desktop=$(await_window "qvframe - Wine desktop")
[ -n "$desktop" ] || { fail "no virtual desktop"; finish; }
eval "$(xdotool getwindowgeometry --shell "$desktop")"      # X, Y of the desktop on the display

# The client area: the blue bar along its top gives its left, top and width; the last row of
# its background gives its bottom. Prints "width height left top" in desktop coordinates.
client() {
    screenshot "$desktop" "$work/shot.png"
    local bar bg
    bar=$(convert "$work/shot.png" -fill white +opaque "#0094d8" -trim -format "%w %X %Y" info: 2>/dev/null || true)
    bg=$(convert "$work/shot.png" -fill white +opaque "#111111" -trim -format "%h %Y" info: 2>/dev/null || true)
    read -r w l t <<<"${bar//+/}"
    read -r bh bt <<<"${bg//+/}"
    echo "$w $((bt + bh - t)) $l $t"
}

size=
for _ in $(seq 120); do
    size=$(client)
    [ "${size%% *}" = 600 ] && break
    sleep 0.5
done
read -r w h l t <<<"$size"
[ "$w" = 600 ] && [ "$h" = 600 ] || fail "the client area starts as ${w}x${h}, expected 600x600"

# Drag the bottom-right corner of the frame, just outside the client area, as a user would.
drag() {
    local x=$((X + l + w + 2)) y=$((Y + t + h + 2)) i
    xdotool mousemove "$x" "$y"; sleep 0.3
    xdotool mousedown 1
    for i in 1 2 3 4 5 6; do xdotool mousemove $((x + i * $1 / 6)) $((y + i * $2 / 6)); sleep 0.1; done
    xdotool mouseup 1; sleep 1.5
    read -r w h l t <<<"$(client)"
}
for step in "150 60" "-40 90"; do
    drag $step
    cp "$work/shot.png" "$shots/frame_drag_${w}x${h}.png"
    [ "$w" = "$h" ] && [ "$w" != 600 ] || fail "after dragging the corner by $step the client area is ${w}x${h}, not square"
done

finish
