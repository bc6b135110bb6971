# Sourced by the real-window tests: a window manager on the test display, the installer started
# with drive C and the temporary folder in a fresh folder, its window found, and a clean end.
# Expects: set -euo pipefail, and the command to run in "$@"; calls before_start, if defined,
# once the prefix exists.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
fresh_prefix "$1"
export TMPDIR="$work"

openbox --sm-disable >/dev/null 2>&1 & wm=$!
for _ in $(seq 40); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.25; done

app=
on_exit '[ -n "$app" ] && kill "$app" 2>/dev/null'
on_exit 'kill "$wm" 2>/dev/null'

# A test may prepare the prefix first.
if declare -F before_start >/dev/null; then before_start; fi

"$@" & app=$!

window=$(kept_window "$app")
if [ -z "$window" ]; then
    fail "no window titled qv_installer appeared"
    finish
fi

# Screenshots of the window and what they show; NAME and SHOTS are the caller's.
shot() { screenshot "$window" "$shots/${name}_$1.png"; }
pixel() { convert "$shots/${name}_$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
# Distinct colours in a region: 1 where only the background shows.
colours() { convert "$shots/${name}_$1.png" -crop "$2" +repage -format %k info:; }
common="$WINEPREFIX/drive_c/Program Files/Common Files"
wait_for() {    # wait_for present|absent FILE...
    local want=$1; shift
    for _ in $(seq 120); do
        local all=1
        for f in "$@"; do
            if [ "$want" = present ]; then [ -e "$f" ] || all=0; else [ ! -e "$f" ] || all=0; fi
        done
        [ "$all" = 1 ] && return 0
        sleep 0.25
    done
    return 1
}

size() { xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p' || true; }
settle() {
    for _ in $(seq 40); do [ "$(size)" = "$1" ] && break; sleep 0.25; done
    sleep 1
}

# Closes the window through the window manager and checks that the program ends with code 0.
close_window() {
    wmctrl -i -c "$(printf "0x%x" "$window")" || fail "the window manager could not close the window"
    local status=0
    for _ in $(seq 60); do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
    if kill -0 "$app" 2>/dev/null; then
        fail "closing the window did not end the program"
    else
        wait "$app" || status=$?
        [ "$status" -eq 0 ] || fail "the program ended with exit code $status"
    fi
    app=
}

