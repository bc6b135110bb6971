#!/usr/bin/env bash
# The Windows executable on scaled screens in Wine's virtual desktop, its frame as Windows
# itself reports it: at 150% on a 1366x768 desktop and at 200% on 1280x1024 the whole frame
# starts within the work area, as the largest square client that fits; on an unscaled screen
# the 600x600 client starts centred, as it always has. At 150% a drag of the corner inwards
# and then far past the screen's edge keeps the client square and the frame within the work area.
# usage: scaled_screen.sh SCREENSHOT_DIR EXECUTABLE GEOMETRY_TOOL
set -euo pipefail
source "$(dirname "$0")/lib.sh"
shots=$1 exe=$2 probe=$3
mkdir -p "$shots"
fresh_prefix wine

# Sets wl wt wr wb (the frame), cl ct cr cb (the client), kl kt kr kb (the work area) and side.
geometry() {
    local out
    out=$(timeout 30 wine explorer "/desktop=qvscaled,$size" "$probe" qv_installer 2>/dev/null | tr -d '\r') || return 1
    read -r _ wl wt wr wb _ cl ct cr cb _ kl kt kr kb <<<"$(echo $out)"
    side=$((cr - cl))
}

check_frame() {    # check_frame WHEN
    [ "$side" = $((cb - ct)) ] || fail "$dpi dpi, $1: the client is $side x $((cb - ct)), not square"
    [ "$wl" -ge "$kl" ] && [ "$wt" -ge "$kt" ] && [ "$wr" -le "$kr" ] && [ "$wb" -le "$kb" ] \
        || fail "$dpi dpi, $1: the frame ($wl,$wt)-($wr,$wb) leaves the work area ($kl,$kt)-($kr,$kb)"
}

drag_corner() {    # drag_corner DX DY: the bottom-right corner of the frame, as a user drags it
    local x=$((X + wr - 2)) y=$((Y + wb - 2)) i
    xdotool mousemove "$x" "$y"; sleep 0.3
    xdotool mousedown 1
    for i in 1 2 3 4 5 6; do xdotool mousemove $((x + i * $1 / 6)) $((y + i * $2 / 6)); sleep 0.1; done
    xdotool mouseup 1; sleep 1.5
    geometry
}

rows=("96 1200x1000" "144 1366x768" "192 1280x1024") rows_done=0
for row in "${rows[@]}"; do
    read -r dpi size <<<"$row"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w
    wine explorer "/desktop=qvscaled,$size" "$exe" >/dev/null 2>&1 &

    # The window as it has settled: the same frame twice in a row. The tool joins the desktop
    # only once it exists; before, it would make a desktop of its own and never return.
    desktop=$(await_window "qvscaled - Wine desktop")
    previous= now=
    for _ in $(seq 60); do
        sleep 1
        geometry || continue
        now="$wl $wt $wr $wb $cl $ct $cr $cb"
        [ "$now" = "$previous" ] && break
        previous=$now
    done
    if [ -z "$now" ] || [ "$now" != "$previous" ]; then
        fail "$dpi dpi: no settled window on the $size desktop"
        wineserver -k; wait
        continue
    fi
    screenshot "$desktop" "$shots/scaled_${dpi}dpi.png"
    eval "$(xdotool getwindowgeometry --shell "$desktop")"

    check_frame "at start"
    frame_w=$(( (wr - wl) - side )) frame_h=$(( (wb - wt) - (cb - ct) ))
    room=$(( (kr - kl) - frame_w < (kb - kt) - frame_h ? (kr - kl) - frame_w : (kb - kt) - frame_h ))
    if [ "$dpi" = 96 ]; then
        [ "$side $cl $ct" = "600 300 200" ] || fail "unscaled, the client starts as $side x $((cb - ct)) at ($cl,$ct), not 600x600 at (300,200)"
    else
        [ "$side" -ge $((room - 2)) ] || fail "$dpi dpi: the client starts at $side pixels where $room fit"
    fi

    if [ "$dpi" = 144 ]; then
        start=$side
        drag_corner -250 -250
        check_frame "after a drag inwards"
        [ "$side" -lt "$start" ] || fail "a drag inwards left the client at $side pixels"
        drag_corner 600 400
        check_frame "after a drag past the screen's edge"
        screenshot "$desktop" "$shots/scaled_${dpi}dpi_dragged.png"
    fi
    wineserver -k; wait
    rows_done=$((rows_done + 1))
done
# A shell error in a row ends the loop early, not the test.
[ "$rows_done" = "${#rows[@]}" ] || fail "only $rows_done of ${#rows[@]} screens were checked"

finish
