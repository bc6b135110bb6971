#!/usr/bin/env bash
# The window of the lean copy an install keeps, with every format installed by the installer
# first. install: the lean copy as a person who finds it in the administrators' folder starts
# it; SELECT ALL and INSTALL change nothing, and the pass's record says why, in the words the
# failure panel shows. uninstall: the kept copy started as the entry's UninstallString starts it;
# its UNINSTALL removes every format.
# usage: lean_window.sh install|uninstall NAME SCREENSHOT_DIR PRODUCT_NAME PRODUCT_VERSION INSTALLER
set -euo pipefail
mode=$1 name=$2 shots=$3 product=$4 version=$5 installer=$6
mkdir -p "$shots"

before_start() {
    "$installer" --install all --quiet >/dev/null || fail "the installer did not install"
    export QV_KEPT="$WINEPREFIX/drive_c/Program Files/Common Files/Quorvane/$product/qv_installer"
    cmp -s "$QV_KEPT" "$(lean_copy_of "$installer")" || fail "the kept copy is not the lean copy"
}
if [ "$mode" = install ]; then
    set -- sh -c 'exec "$QV_KEPT"'
else
    set -- sh -c 'exec "$QV_KEPT" --uninstall-window'
fi
source "$(dirname "$0")/window_session.sh"
settle 600x600

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.6; }
log="$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManager.log"
bundles=("$common/VST3/$product.vst3" "$common/CLAP/$product.clap" "$common/Avid/Audio/Plug-Ins/$product.aaxplugin")
tree() { find "${bundles[@]}" -printf '%p %s %T@\n' | sort; }
before=$(tree)
records=$(grep -c '^pass\|^VST3' "$log" || true)

if [ "$mode" = install ]; then
    click 528 147; click 546 471        # SELECT ALL, INSTALL
    for _ in $(seq 40); do [ "$(grep -c '^pass\|^VST3' "$log" || true)" != "$records" ] && break; sleep 0.25; done
    sleep 1
    shot refused
    tail -n 8 "$log" | grep -q "^pass: this copy of the installer, kept for uninstalling, carries no plug-ins: to install, run the installer of $product $version$" \
        || fail "the window's pass does not say why: $(tail -n 5 "$log")"
    [ "$(tree)" = "$before" ] || fail "the lean copy's window changed the bundles"
else
    click 546 471                       # UNINSTALL, every installed format selected
    wait_for absent "${bundles[@]}" || fail "the kept copy's UNINSTALL left a bundle: $(ls -d "${bundles[@]}" 2>/dev/null)"
    sleep 1
    shot uninstalled
fi
close_window
finish
