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
# A server still starting up may miss the first signal: it gets the last one after a few seconds.
stop_server() {
    kill "$server" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -f "$ready"
}
trap stop_server EXIT
for _ in $(seq 600); do
    [ -n "$(tr -d '\n' <"$ready")" ] && break
    kill -0 "$server" 2>/dev/null || { echo "own_display.sh: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
display=$(tr -d '\n' <"$ready")
[ -n "$display" ] || { echo "own_display.sh: Xvfb gave no display number" >&2; exit 1; }
DISPLAY=:$display "$@"
