#!/usr/bin/env bash
# Runs the tests of everything a pass does on several threads (unpacking, bundles side by side,
# verify, the pass's own outcome) under ThreadSanitizer, outside the test run: a native build of
# its own in build/threads. Fails on any race it reports. Tests that fork or kill a pass are left
# out, as ThreadSanitizer cannot follow a process that forks with threads running.
# usage: scripts/threads.sh [GTEST FILTER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paths.sh"

filter=${1:-'InstallEngine*:FaultInjection*:FormatCheck*:FailureReasons*:CommandLine*:PassLog*-*Kill*:*TwoProcesses*'}
build=$QV_BUILD_ROOT/threads
flags=-fsanitize=thread
cmake -S "$QV_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" --target qv_tests

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/prefix" "$work/tmp"
export WINEPREFIX=$work/prefix TMPDIR=$work/tmp
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 suppressions=$QV_ROOT/tests/threads/suppressions.txt"
xvfb-run -a "$build/tests/qv_tests" --gtest_filter="$filter"
