#!/usr/bin/env bash
# One close request always closes the window: the installer started again and again on a display
# of its own with no window manager, first with no settings file, then with one, each sent a
# single close request (as a window manager's close button sends it) at a random moment of its
# first two seconds, must end with exit code 0.
# usage: close_once.sh CLOSE_REQUEST_TOOL STARTS COMMAND...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
tool=$1 starts=$2
shift 2
fresh_prefix
export TMPDIR="$work"

for start in $(seq "$starts"); do
    "$@" & app=$!
    window=$(kept_window "$app")
    [ -n "$window" ] || { fail "start $start: no window appeared"; kill "$app"; wait "$app" || true; continue; }
    delay=$(awk -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.2f", rand() * 2 }')
    sleep "$delay"
    "$tool" "$window"
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then
        fail "start $start: a close request $delay s after the window appeared was ignored"
        kill "$app"
    fi
    status=0
    wait "$app" || status=$?
    [ "$status" = 0 ] || [ "$status" = 143 ] || fail "start $start: the program ended with exit code $status"
    [ "$start" = 1 ] && [ ! -f "$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManagerSettings.txt" ] \
        && "$@" --uninstall all >/dev/null  # a pass writes the settings file the later starts read
done
finish
