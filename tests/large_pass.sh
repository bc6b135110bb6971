#!/usr/bin/env bash
# A product of hundreds of megabytes, installed through the window as a user would: the window
# goes on painting while the pass runs, its progress bar moves, and the usual result follows.
# Then the window is closed in the middle of a second pass: the program ends once the pass has
# stopped, and every bundle is either as it was or the complete new one.
# usage: large_pass.sh NAME SCREENSHOT_DIR PRODUCT_NAME STAND_IN_DIR PAYLOAD_APPEND MEGABYTES INSTALLER ARCHIVE...
# (the ARCHIVE names in slot order)
set -euo pipefail
name=$1 shots=$2 product=$3 stand_ins=$4 append=$5 megabytes=$6 installer=$7
archives=("${@:8}")
mkdir -p "$shots"
here=$(dirname "$0")

# The installer with the large archives in place of its own, made once the session has its
# scratch folder.
before_start() {
    local large="$work/large"
    mkdir -p "$large"
    python3 "$here/../scripts/large_payload.py" "$stand_ins" "$large" "$megabytes"
    cp "$installer" "$large/qv_installer"
    (cd "$large" && "$append" qv_installer "$(lean_copy_of "$installer")" "${archives[@]}" && rm "${archives[@]}")
    export QV_LARGE_INSTALLER="$large/qv_installer"
}
# On one core, as on a small machine: on many, the bundles are written before the box shows.
set -- sh -c 'exec taskset -c 0 "$QV_LARGE_INSTALLER"'
source "$here/window_session.sh"
settle 600x600

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.6; }
# The blue part of the bar, in pixels along its middle row: 0 while the box is not there.
filled() { convert "$shots/${name}_$1.png" -crop 144x1+228+300 +repage txt:- | grep -c '#00[0-9A-F][0-9A-F]D[0-9A-F]' || true; }
box() { read -r r g b <<<"$(pixel "$1" 300 370)"; [ "$r$g$b" = 000 ]; }
vst3="$common/VST3/$product.vst3"
bundles=("$vst3" "$common/CLAP/$product.clap" "$common/Avid/Audio/Plug-Ins/$product.aaxplugin")
tree() {
    if [ -d "$1" ]; then (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); elif [ -e "$1" ]; then md5sum <"$1"; else echo absent; fi
}

# Screenshots through the pass: the box shows, and the bar grows from one to the next.
watch_pass() {   # watch_pass PREFIX: "box bar" per screenshot, in $work/$1.seen, until the box goes
    : >"$work/$1.seen"
    for i in $(seq 60); do
        shot "$1_$i"
        if box "$1_$i"; then echo "box $(filled "$1_$i")" >>"$work/$1.seen"; else echo "none 0" >>"$work/$1.seen"; fi
        read -r r g b <<<"$(pixel "$1_$i" 300 300)"
        [ "$g" -gt $((r + 60)) ] && echo "$1_$i" >>"$work/$1.ticks"
        # Done once the box has come and gone: the clicks before it take longer than a
        # screenshot on a fast machine.
        [ "$i" -gt 3 ] && grep -q '^box' "$work/$1.seen" && ! box "$1_$i" && break
        [ -n "${2:-}" ] && [ "$(filled "$1_$i")" -ge "$2" ] && break
    done
}

click 528 147; click 546 471 & clicking=$!     # SELECT ALL, then INSTALL; screenshots begin at once
watch_pass first
wait "$clicking"
echo "first pass, per screenshot: $(tr '\n' ' ' <"$work/first.seen")"
growth=$(awk '$1 == "box" && $2 > last { n++; last = $2 } END { print n + 0 }' "$work/first.seen")
[ "$(grep -c '^box' "$work/first.seen")" -ge 3 ] || fail "the progress box showed in too few screenshots: $(tr '\n' ' ' <"$work/first.seen")"
[ "$growth" -ge 2 ] || fail "the progress bar did not move: $(tr '\n' ' ' <"$work/first.seen")"
wait_for present "${bundles[@]}" || fail "the large product was not installed"
# The result shows for a few seconds: some screenshot at the pass's end caught its green tick.
[ -s "$work/first.ticks" ] || fail "no green tick of a successful pass after it"

# Each bundle now, as installed whole; then marked, so that the old one can be told apart: by a
# folder of its own, which no mend takes away, so that the second pass writes them anew.
declare -A fresh
for bundle in "${bundles[@]}"; do fresh[$bundle]=$(tree "$bundle"); done
sleep 3.5
for marked in "$vst3" "$common/Avid/Audio/Plug-Ins/$product.aaxplugin"; do mkdir "$marked/old" && echo old >"$marked/old/old.txt"; done
declare -A old
for bundle in "${bundles[@]}"; do old[$bundle]=$(tree "$bundle"); done

# A second pass, closed as soon as its bar shows it under way: on a loaded machine a screenshot
# can take longer than much of a warm pass, so waiting for a given share of it may see none.
click 528 147; click 546 471 & clicking=$!
watch_pass second 1
wait "$clicking"
echo "second pass, per screenshot: $(tr '\n' ' ' <"$work/second.seen")"
grep -q '^box [1-9]' "$work/second.seen" || fail "the second pass showed no progress before the close: $(tr '\n' ' ' <"$work/second.seen")"
close_window
states=""
for bundle in "${bundles[@]}"; do
    now=$(tree "$bundle")
    if [ "$now" = "${old[$bundle]}" ]; then states+="$(basename "$bundle"): as it was; "
    elif [ "$now" = "${fresh[$bundle]}" ]; then states+="$(basename "$bundle"): new; "
    else fail "$(basename "$bundle") is neither as it was nor the whole new bundle after the close"; fi
done
echo "after the close: $states"
for bundle in "${bundles[@]}"; do
    ls -d "$bundle".qv-* >/dev/null 2>&1 && fail "something was left beside $(basename "$bundle"): $(ls -d "$bundle".qv-*)"
done
finish
