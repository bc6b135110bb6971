#!/usr/bin/env bash
# Runs COMMAND on an X display of its own: a fresh Xvfb, gone when the command ends. Tests that
# open windows or send keys cannot then see each other's, so they may run side by side.
# usage: own_display.sh COMMAND...
set -euo pipefail
ready=$(mktemp)
exec 3>"$ready"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 3>"$ready" &
server=$!
exec 3>&-
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 200); do
    [ -n "$(tr -d '\n' <"$ready")" ] && break
    kill -0 "$server" 2>/dev/null || { echo "own_display.sh: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
display=$(tr -d '\n' <"$ready")
[ -n "$display" ] || { echo "own_display.sh: Xvfb gave no display number" >&2; exit 1; }
DISPLAY=:$display "$@"
