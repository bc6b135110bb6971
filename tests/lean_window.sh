#!/usr/bin/env bash
# The window opened from the lean copy an install keeps, as a person who finds it in the
# administrators' folder might: SELECT ALL and INSTALL change nothing, and the pass's record says
# why, in the words the failure panel shows.
# usage: lean_window.sh NAME SCREENSHOT_DIR PRODUCT_NAME PRODUCT_VERSION COMMAND...
set -euo pipefail
name=$1 shots=$2 product=$3 version=$4
shift 4
mkdir -p "$shots"
source "$(dirname "$0")/window_session.sh"
settle 600x600

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.6; }
click 528 147; click 546 471        # SELECT ALL, INSTALL
log="$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManager.log"
wait_for present "$log" || fail "the window's pass left no record"
sleep 1
shot refused
grep -q "^pass: this copy of the installer, kept for uninstalling, carries no plug-ins: to install, run the installer of $product $version$" "$log" \
    || fail "the window's pass does not say why: $(tail -n 5 "$log")"
grep -q "window" "$log" || fail "the record does not name the window: $(head -n 3 "$log")"
[ -z "$(find "$common" -type f ! -name '*.lock' 2>/dev/null)" ] || fail "the lean copy's window installed something: $(find "$common" -type f ! -name '*.lock' | head -5)"
close_window
finish
