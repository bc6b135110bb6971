#!/usr/bin/env bash
# A product that ships two formats, VST3 and CLAP, driven like a user on the real window: its
# buttons take the first two cells of the format grid and the third shows the background;
# SELECT ALL and INSTALL install both, and an AAX bundle another installer put there stays as
# it was.
# usage: two_formats_window.sh NAME SCREENSHOT_DIR PRODUCT_NAME COMMAND...
set -euo pipefail
name=$1 shots=$2 product=$3
shift 3
mkdir -p "$shots"

aax_module="Avid/Audio/Plug-Ins/$product.aaxplugin/Contents/x64/$product.aaxplugin"
before_start() {
    local aax="$WINEPREFIX/drive_c/Program Files/Common Files/$aax_module"
    mkdir -p "$(dirname "$aax")"
    printf 'an AAX module from another installer\n' >"$aax"
    touch -d 2025-01-02T03:04:05 "$aax"
    cp -p "$aax" "$work/aax_before"
}
source "$(dirname "$0")/window_session.sh"
settle 600x600

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.6; }
away() { xdotool mousemove --window "$window" 300 380; sleep 0.8; }

away; shot start
cp "$shots/${name}_start.png" "$shots/two_formats.png"
for cell in "VST3 270x60+24+180" "CLAP 270x60+306+180"; do
    read -r format region <<<"$cell"
    [ "$(colours start "$region")" -gt 1 ] || fail "no $format button in its cell"
done
[ "$(colours start 270x60+24+252)" = 1 ] || fail "the third cell is not the plain background"
[ "$(colours start 270x60+306+252)" = 1 ] || fail "the fourth cell is not the plain background"

click 528 147       # SELECT ALL
away; shot selected
for at in "150 180" "440 180"; do
    read -r r g b <<<"$(pixel selected $at)"
    [ "$r" -gt 180 ] && [ "$g" -gt 170 ] && [ "$b" -lt 130 ] || fail "no yellow outline at $at after SELECT ALL: $r $g $b"
done
[ "$(colours selected 270x60+24+252)" = 1 ] || fail "SELECT ALL drew something in the third cell"

click 546 471       # INSTALL
wait_for present "$common/VST3/$product.vst3/Contents/x86_64-win/$product.vst3" "$common/CLAP/$product.clap" \
    || fail "SELECT ALL and INSTALL did not install VST3 and CLAP"
sleep 3.5
away; shot installed
for at in "284 183" "566 183"; do
    read -r r g b <<<"$(pixel installed $at)"
    [ "$r" -lt 40 ] && [ "$b" -gt 150 ] || fail "the format field at $at is not blue after installing: $r $g $b"
done
[ "$(colours installed 270x60+24+252)" = 1 ] || fail "the third cell is not plain after installing"
cmp -s "$common/$aax_module" "$work/aax_before" && [ "$(stat -c %Y "$common/$aax_module")" = "$(stat -c %Y "$work/aax_before")" ] \
    || fail "the AAX bundle on disk was changed by a product that does not ship AAX"
log="$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManager.log"
grep -q "^AAX" "$log" && fail "the log names AAX, which was not asked: $(cat "$log")"

close_window
finish
