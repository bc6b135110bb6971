#!/usr/bin/env bash
# Driven like a user with xdotool on the real window: select the three formats, install, see
# the bundles in drive C and the blue fields, shift-click INSTALL to uninstall, open and close
# the licence and support panels, and close the window.
# usage: e2e_install.sh NAME SCREENSHOT_DIR PRODUCT_NAME COMMAND...
set -euo pipefail
name=$1 shots=$2 product=$3
shift 3
mkdir -p "$shots"
source "$(dirname "$0")/window_session.sh"
settle 600x600

bundles=("$common/VST3/$product.vst3/Contents/x86_64-win/$product.vst3"
         "$common/CLAP/$product.clap"
         "$common/Avid/Audio/Plug-Ins/$product.aaxplugin/Contents/x64/$product.aaxplugin")

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.6; }
away() { xdotool mousemove --window "$window" 300 380; sleep 0.8; }

# Select the three formats: each click repaints its yellow outline at once.
click 159 210; click 441 210; click 159 282
away; shot selected
for at in "150 180" "440 180" "150 252"; do
    read -r r g b <<<"$(pixel selected $at)"
    [ "$r" -gt 180 ] && [ "$g" -gt 170 ] && [ "$b" -lt 130 ] || fail "no yellow outline at $at after selecting: $r $g $b"
done

# Install.
click 546 471
wait_for present "${bundles[@]}" || fail "the three bundles did not appear in drive C"
sleep 3.5       # the result fades out
away; shot installed
for at in "284 183" "566 183" "284 255"; do
    read -r r g b <<<"$(pixel installed $at)"
    [ "$r" -lt 40 ] && [ "$b" -gt 150 ] || fail "the format field at $at is not blue after installing: $r $g $b"
done

# Select all again and shift-click INSTALL to uninstall.
click 528 147
xdotool mousemove --window "$window" 546 471; sleep 0.3
shot before_shift
xdotool keydown shift; sleep 0.5
shot shift_held      # the caption now reads UNINSTALL
[ "$(compare -metric AE -crop 100x20+496+500 "$shots/${name}_before_shift.png" "$shots/${name}_shift_held.png" null: 2>&1 || true)" != 0 ] \
    || fail "holding shift did not change the INSTALL caption"
xdotool click 1; sleep 0.3
xdotool keyup shift
wait_for absent "$common/VST3/$product.vst3" "$common/CLAP/$product.clap" "$common/Avid/Audio/Plug-Ins/$product.aaxplugin" \
    || fail "shift-clicking INSTALL did not uninstall the three bundles"
sleep 3.5
away; shot uninstalled
read -r r g b <<<"$(pixel uninstalled 284 183)"
[ "$b" -lt 150 ] || fail "the VST3 field is still blue after uninstalling: $r $g $b"

# The licence panel covers the header; its close mark removes it.
[ "$(colours uninstalled 100x22+150+15)" = 1 ] || fail "the header region is not plain before the licence panel"
click 54 471; away; shot eula
[ "$(colours eula 100x22+150+15)" -gt 1 ] || fail "the licence panel did not appear"
click 552 33; away; shot eula_closed
[ "$(colours eula_closed 100x22+150+15)" = 1 ] || fail "the licence panel did not close"

# The support panel shows the Discord text where the main screen is empty.
[ "$(colours uninstalled 140x55+300+95)" = 1 ] || fail "the support text region is not plain before the support panel"
click 261 471; away; shot support
[ "$(colours support 140x55+300+95)" -gt 1 ] || fail "the support panel did not appear"
click 552 33; away; shot support_closed
[ "$(colours support_closed 140x55+300+95)" = 1 ] || fail "the support panel did not close"

close_window
finish
