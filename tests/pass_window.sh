#!/usr/bin/env bash
# A pass that has to wait, because another installer holds the machine's lock: the window goes
# on painting and shows its progress box. Closed meanwhile, the program stops the pass once it
# may go on, keeps every bundle as it was, records why, and ends.
# usage: pass_window.sh NAME SCREENSHOT_DIR PRODUCT_NAME COMMAND...
set -euo pipefail
name=$1 shots=$2 product=$3
shift 3
mkdir -p "$shots"
source "$(dirname "$0")/window_session.sh"
settle 600x600

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.6; }
black() { read -r r g b <<<"$(pixel "$1" 300 370)"; [ "$r$g$b" = 000 ]; }    # inside the box, below its bar

# An old VST3 bundle, told apart from the archive's by a file of its own.
vst3="$common/VST3/$product.vst3"
click 159 210; click 546 471
wait_for present "$vst3/Contents/x86_64-win/$product.vst3" || fail "VST3 was not installed"
sleep 3.5
echo old >"$vst3/Contents/old.txt"
tree() { (cd "$common" && find . -print0 | sort -z | xargs -0 md5sum 2>/dev/null; find . | sort); }
before=$(tree)
# The lock older installers take in the maker's folder: a pass waits for it too.
maker=$WINEPREFIX/drive_c/ProgramData/Quorvane
[ -f "$maker/PluginManager.lock" ] || fail "no pass lock after the first pass"

shot idle
black idle && fail "the box is there before the pass"
flock "$maker/PluginManager.lock" sleep 4 & holder=$!
sleep 0.3
click 528 147; click 546 471        # SELECT ALL, INSTALL: the pass waits for the lock
shot waiting
black waiting || fail "no progress box while the pass waits: the window does not paint"

close_window                        # the program ends once the pass has stopped
kill -0 "$holder" 2>/dev/null && fail "the program ended while the pass still waited for the lock"
wait "$holder" || true
[ "$(tree)" = "$before" ] || fail "closing during the pass changed the bundles: $(diff <(echo "$before") <(tree) | head -5)"
tail -5 "$maker/PluginManager.log" | grep -q "VST3: install FAILED.*reason: stopped before it finished" \
    || fail "the log does not say that the pass stopped: $(tail -5 "$maker/PluginManager.log")"
finish
