#!/usr/bin/env bash
# Sets up, builds and starts the installer: the native Linux build, or with --windows the
# Windows executable under Wine. With no display it runs on a virtual X display, saves a
# screenshot and says where; --screenshot FILE does that whatever the display, at the window's
# default size (the README's picture: scripts/run.sh --screenshot docs/main-screen.png).
# usage: run.sh [--windows] [--screenshot FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paths.sh"

windows=0 shot=
while [ $# -gt 0 ]; do
    case $1 in
        --windows) windows=1 ;;
        --screenshot) shot=$(realpath -m "${2:?--screenshot needs a file}"); shift ;;
        *) echo "usage: run.sh [--windows] [--screenshot FILE]" >&2; exit 2 ;;
    esac
    shift
done

"$here/setup.sh"
if [ $windows = 1 ]; then
    "$here/build.sh" windows
    command=(wine "$QV_BUILD_ROOT/windows/app/qv_installer.exe")
else
    "$here/build.sh" linux
    command=("$QV_BUILD_ROOT/linux/app/qv_installer")
fi

if [ -n "${DISPLAY:-}" ] && [ -z "$shot" ]; then
    exec "${command[@]}"
fi

# On a display of its own, with drive C in a fresh prefix, so the picture shows nothing of this
# machine's installs.
requested=$shot
shot=${shot:-"$QV_BUILD_ROOT/screenshots/qv_installer.png"}
mkdir -p "$(dirname "$shot")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QV_SHOT="$shot" WINEPREFIX="$scratch/prefix" WINEDEBUG=-all xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    [ "$1" = wine ] && { wineboot --init >/dev/null 2>&1; wineserver -w; }
    "$@" >/dev/null 2>&1 & app=$!
    window=""
    for _ in $(seq 120); do
        window=$(xdotool search --onlyvisible --name "^qv_installer$" 2>/dev/null | tail -n 1) && [ -n "$window" ] && break
        sleep 0.5
    done
    sleep 2
    if [ -n "$window" ]; then import -window "$window" "$QV_SHOT"; else import -window root "$QV_SHOT"; fi
    kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true
    [ "$1" = wine ] && wineserver -k
    exit 0' _ "${command[@]}"
if [ -n "$requested" ]; then
    echo "Screenshot of the main screen: $shot"
else
    echo "No display: the installer ran on a virtual X display. Screenshot: $shot"
fi
