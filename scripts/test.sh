#!/usr/bin/env bash
# Sets up, builds both targets and runs every test: the native tests, and the Windows tests
# under Wine. Tests that open windows each start a virtual X display of their own, so tests run
# side by side (QV_TEST_JOBS at a time, default 4: most of them wait on windows and Wine, not on
# the processor). The time each stage took is printed at the end, however the run ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paths.sh"
jobs=${QV_TEST_JOBS:-4}

timings=()
stage() {       # stage NAME COMMAND...
    local name=$1 start=$SECONDS status=0
    shift
    echo "== $name"
    "$@" || status=$?
    timings+=("$(printf '%-14s %4d s%s' "$name" $((SECONDS - start)) "$([ "$status" = 0 ] || echo ', failed')")")
    return "$status"
}
report() {
    echo "== time per stage"
    printf '  %s\n' "${timings[@]}"
    printf '  %-14s %4d s\n' total "$SECONDS"
}
trap report EXIT

stage setup "$here/setup.sh" --packages-only
# The Windows target's libraries build beside the native build: much of their build is fetching
# and configuring, which leaves the processors to the native one.
libraries_log=$(mktemp)
"$here/mingw_deps.sh" "$QV_MINGW_PREFIX" >"$libraries_log" 2>&1 & libraries=$!
stage "linux build" "$here/build.sh" linux
windows_libraries() {
    local status=0
    wait "$libraries" || status=$?
    [ "$status" = 0 ] || cat "$libraries_log" >&2
    rm -f "$libraries_log"
    return "$status"
}
stage "windows libs" windows_libraries
stage "windows build" "$here/build.sh" windows
# A product that ships fewer formats than the table has: CLAP alone, its unit tests only, with
# the framework taken ready-made from the native build.
subset_build() {
    local log="$QV_BUILD_ROOT/clap-configure.log"
    cmake -S "$QV_ROOT" -B "$QV_BUILD_ROOT/clap" -G Ninja -DQV_FORMATS=CLAP -DQV_SMALL_PAYLOADS=ON \
          -DQV_FRAMEWORK_FROM="$QV_BUILD_ROOT/linux" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
    cmake --build "$QV_BUILD_ROOT/clap" --target qv_tests
}
stage "clap build" subset_build
for target in linux windows; do
    stage "$target tests" ctest --test-dir "$QV_BUILD_ROOT/$target" -j "$jobs" --output-on-failure --no-tests=error
done
# Every test of the program's own code; the script tests are for the full build.
stage "clap tests" ctest --test-dir "$QV_BUILD_ROOT/clap" -R '^[A-Z]' -j "$jobs" --output-on-failure --no-tests=error
