#!/usr/bin/env bash
# The installer in a real window on the test display (Xvfb), under a window manager as a user
# has one: it opens titled qv_installer with a 600-pixel square client area, lays itself out
# anew when resized to 750, centres its square when maximised, and closing the window ends it
# with exit code 0. A screenshot is saved at each size. It starts with a settings file whose document type declares an entity
# that expands forever, which must change nothing: the file is ignored and left as it was.
# usage: window_smoke.sh NAME SCREENSHOT_DIR COMMAND...
set -euo pipefail
name=$1 shots=$2
shift 2
mkdir -p "$shots"
hostile='<!DOCTYPE r [<!ENTITY a "&xa;">]><Plugin_Manager_Settings VST3_Path="&a;"/>'
before_start() {
    settings="$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManagerSettings.txt"
    mkdir -p "$(dirname "$settings")"
    printf '%s' "$hostile" > "$settings"
}
source "$(dirname "$0")/window_session.sh"

settle 600x600
[ "$(size)" = 600x600 ] || fail "the client area is $(size), expected 600x600"
shot 600

xdotool windowsize "$window" 750 750
settle 750x750
[ "$(size)" = 750x750 ] || fail "after resizing the client area is $(size), expected 750x750"
shot 750

# Maximised, the window takes the shape the window manager gives it, and the screen centres its
# square in it: the strips either side show the same background, and nothing else.
wmctrl -i -r "$(printf "0x%x" "$window")" -b add,maximized_vert,maximized_horz
for _ in $(seq 40); do [ "$(size)" != 750x750 ] && break; sleep 0.25; done
sleep 1.5
maximised=$(size)
shot maximised
width=${maximised%x*} height=${maximised#*x}
margin=$(( (width - (width < height ? width : height)) / 2 ))
if [ "$margin" -lt 20 ]; then
    fail "maximised, the client area is $maximised, not wider than high"
else
    strip="$((margin - 4))x$((height - 20))"
    left=$(convert "$shots/${name}_maximised.png" -crop "$strip+2+10" +repage -unique-colors -format "%k %[pixel:p{0,0}]" info:)
    right=$(convert "$shots/${name}_maximised.png" -crop "$strip+$((width - margin + 2))+10" +repage -unique-colors -format "%k %[pixel:p{0,0}]" info:)
    [ "${left%% *}" = 1 ] && [ "$left" = "$right" ] \
        || fail "maximised to $maximised, the strips beside the square differ: left $left, right $right"
fi

close_window
[ "$(cat "$settings")" = "$hostile" ] || fail "the settings file was changed"
echo "screenshots: $shots/${name}_600.png $shots/${name}_750.png"
finish
