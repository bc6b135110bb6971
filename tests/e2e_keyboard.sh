#!/usr/bin/env bash
# Driven by the keyboard alone on the real window: Tab to VST3 and select it with Space, back to
# INSTALL with Shift+Tab and install with Return; open the licence with Return on EULA, where no
# key changes anything on disk and Escape closes it.
# usage: e2e_keyboard.sh NAME SCREENSHOT_DIR PRODUCT_NAME COMMAND...
set -euo pipefail
name=$1 shots=$2 product=$3
shift 3
mkdir -p "$shots"
source "$(dirname "$0")/window_session.sh"
settle 600x600

vst3="$common/VST3/$product.vst3/Contents/x86_64-win/$product.vst3"
others=("$common/CLAP/$product.clap" "$common/Avid/Audio/Plug-Ins/$product.aaxplugin")

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool mousemove 0 0        # the pointer stays away: no hover help, no clicks
keys() { xdotool key --delay 120 "$@"; sleep 0.6; }

# Tab, Tab: VST3, ringed; Space selects it.
keys Tab Tab
shot focus_vst3
read -r r g b <<<"$(pixel focus_vst3 150 175)"
[ "$r" -gt 200 ] && [ "$g" -gt 200 ] && [ "$b" -gt 200 ] || fail "no light focus ring above VST3: $r $g $b"
keys space
shot selected
read -r r g b <<<"$(pixel selected 150 180)"
[ "$r" -gt 180 ] && [ "$g" -gt 170 ] && [ "$b" -lt 130 ] || fail "VST3 has no yellow outline after Space: $r $g $b"

# Shift+Tab twice wraps to INSTALL; Return installs the selection.
keys shift+Tab shift+Tab Return
wait_for present "$vst3" || fail "Return on INSTALL did not install VST3"
for f in "${others[@]}"; do [ ! -e "$f" ] || fail "$f was installed without being selected"; done
sleep 3.5

# Shift chords read the same sent at once, as on-screen keyboards and voice control send them,
# and held as a person holds them. Each round selects VST3 and comes back to INSTALL by Shift+Tab,
# ringed as before; Shift+Return uninstalls, and the caption reads INSTALL again after; then
# the same way back and Return installs again.
chord() {   # chord quick|held KEY
    if [ "$1" = quick ]; then
        xdotool keydown --delay 0 shift key --delay 0 "$2" keyup --delay 0 shift
    else
        xdotool keydown shift; sleep 0.3; xdotool key "$2"; sleep 0.3; xdotool keyup shift
    fi
    sleep 0.6
}
install_button() {   # the INSTALL tile, its caption and its ring, alike in two shots
    [ "$(compare -metric AE -crop 76x90+508+432 "$shots/${name}_$1.png" "$shots/${name}_$2.png" null: 2>&1 || true)" = 0 ]
}
back_to_install() {  # back_to_install quick|held: VST3 selected, then Shift+Tab to INSTALL
    keys Tab Tab space
    chord "$1" Tab; chord "$1" Tab
    shot "back_$1"
    install_button install_ringed "back_$1" || fail "two $1 Shift+Tab chords from VST3 did not ring INSTALL"
}
shot install_ringed
for way in quick held quick held; do
    back_to_install "$way"
    chord "$way" Return
    wait_for absent "$vst3" || fail "a $way Shift+Return on INSTALL did not uninstall"
    sleep 3.5
    shot "after_shift_return_$way"
    install_button install_ringed "after_shift_return_$way" || fail "after a $way Shift+Return, INSTALL does not look as before"
    back_to_install "$way"
    keys Return
    wait_for present "$vst3" || fail "Return after a $way Shift+Return did not install"
    sleep 3.5
done

# Five Tabs from INSTALL reach EULA; Return opens the licence over the screen.
keys Tab Tab Tab Tab Tab Return
shot eula
[ "$(colours eula 100x22+150+15)" -gt 1 ] || fail "Return on EULA did not open the licence"

# The licence opened by a key has its text focused: it scrolls with PageDown.
keys Next
shot eula_scrolled
[ "$(compare -metric AE -crop 500x400+40+100 "$shots/${name}_eula.png" "$shots/${name}_eula_scrolled.png" null: 2>&1 || true)" != 0 ] \
    || fail "PageDown did not scroll the licence"

# Behind the licence no key reaches the screen. Three Tabs and Return, the keys that once
# installed behind it, now press the licence's own close mark.
before=$(find "$WINEPREFIX/drive_c/Program Files" | sort | md5sum)
keys Tab Tab Tab Return
sleep 1
[ "$(find "$WINEPREFIX/drive_c/Program Files" | sort | md5sum)" = "$before" ] || fail "Tab and Return behind the licence changed the disk"
shot eula_closed_by_x
[ "$(colours eula_closed_by_x 100x22+150+15)" = 1 ] || fail "Return on the focused close mark did not close the licence"

# The keyboard is back on EULA: Return opens it again, and on its text Space, Return and
# Shift+Return do nothing at all.
keys Return space Return shift+Return
sleep 1
[ "$(find "$WINEPREFIX/drive_c/Program Files" | sort | md5sum)" = "$before" ] || fail "keys on the licence text changed the disk"
shot eula_keys
[ "$(colours eula_keys 100x22+150+15)" -gt 1 ] || fail "the licence did not open again, or closed on a key on its text"

keys Escape
shot eula_closed
[ "$(colours eula_closed 100x22+150+15)" = 1 ] || fail "Escape did not close the licence"

# From EULA, three Tabs reach SUPPORT; the page opens with Discord focused. Return on it shows
# the tile pressed for a moment only. (On Linux only: as root the link is not opened at all.)
if [[ "$name" == linux* ]]; then
    keys Tab Tab Tab Return
    keys Return
    sleep 0.5
    shot support_pressed
    read -r r g b <<<"$(pixel support_pressed 64 94)"
    [ "$g" -lt $((r + 40)) ] || fail "the Discord tile stays pressed after Return: $r $g $b"
    keys Escape
fi

close_window
finish
