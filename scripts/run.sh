#!/usr/bin/env bash
# Sets up, builds and starts the installer: the native Linux build, or with --windows the
# Windows executable under Wine. With no display it runs on a virtual X display, saves a
# screenshot and says where.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paths.sh"

"$here/setup.sh"
if [ "${1:-}" = "--windows" ]; then
    "$here/build.sh" windows
    command=(wine "$QV_BUILD_ROOT/windows/app/qv_installer.exe")
else
    "$here/build.sh" linux
    command=("$QV_BUILD_ROOT/linux/app/qv_installer")
fi

if [ -n "${DISPLAY:-}" ]; then
    exec "${command[@]}"
fi

shot="$QV_BUILD_ROOT/screenshots/qv_installer.png"
mkdir -p "$(dirname "$shot")"
QV_SHOT="$shot" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$@" & app=$!
    window=""
    for _ in $(seq 60); do
        window=$(xdotool search --name "^qv_installer$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 0.5
    done
    sleep 1
    if [ -n "$window" ]; then import -window "$window" "$QV_SHOT"; else import -window root "$QV_SHOT"; fi
    kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true' _ "${command[@]}"
echo "No display: the installer ran on a virtual X display. Screenshot: $shot"
