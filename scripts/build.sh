#!/usr/bin/env bash
# Configures and builds one or both targets: build/linux (native) and build/windows (MinGW-w64).
# usage: scripts/build.sh [linux|windows|all] [extra CMake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paths.sh"

target=${1:-all}
shift || true

build_linux() {
    cmake -S "$QV_ROOT" -B "$QV_BUILD_ROOT/linux" -G Ninja "$@" >/dev/null
    cmake --build "$QV_BUILD_ROOT/linux"
}

build_windows() {
    # With a native build beside it, the Windows build's tests check that both carry the same
    # payload archives.
    local native=
    [ -d "$QV_BUILD_ROOT/linux/payloads" ] && native=$QV_BUILD_ROOT/linux
    cmake -S "$QV_ROOT" -B "$QV_BUILD_ROOT/windows" -G Ninja \
          -DCMAKE_TOOLCHAIN_FILE="$QV_ROOT/cmake/mingw-w64-x86_64.cmake" \
          -DQV_MINGW_PREFIX="$QV_MINGW_PREFIX" -DQV_NATIVE_BUILD_DIR="$native" "$@" >/dev/null
    cmake --build "$QV_BUILD_ROOT/windows"
}

case "$target" in
    linux)   build_linux "$@" ;;
    windows) build_windows "$@" ;;
    all)     build_linux "$@" && build_windows "$@" ;;
    *)       echo "usage: scripts/build.sh [linux|windows|all] [CMake arguments...]" >&2; exit 2 ;;
esac
