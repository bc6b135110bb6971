#!/usr/bin/env bash
# One close request ends the program at once: the installer's window on a display of its own,
# with no window manager (as Wine's managed windows have none of their own), sent a single close
# request as a window manager's close button sends it, must be gone, process and all, within
# LIMIT seconds.
# usage: close_timed.sh CLOSE_REQUEST_TOOL LIMIT COMMAND...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
tool=$1 limit=$2
shift 2
fresh_prefix wine
export TMPDIR="$work"

"$@" & app=$!
window=$(kept_window "$app")
if [ -z "$window" ]; then
    fail "no window appeared"
else
    sleep 1
    start=$(date +%s%N)
    "$tool" "$window"
    for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "the program ended $elapsed ms after the close request"
    [ "$elapsed" -le $((limit * 1000)) ] || fail "the program ended $elapsed ms after one close request, not within $limit s"
fi
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
finish
