#!/usr/bin/env bash
# The installer in a real window on the test display (Xvfb), under a window manager as a user
# has one: it opens titled qv_installer with a 600-pixel square client area, lays itself out
# anew when resized to 750, and closing the window ends it with exit code 0. A screenshot is
# saved at each size. It starts with a settings file whose document type declares an entity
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

close_window
[ "$(cat "$settings")" = "$hostile" ] || fail "the settings file was changed"
echo "screenshots: $shots/${name}_600.png $shots/${name}_750.png"
finish
