#!/usr/bin/env bash
# Fuzzes the readers of outside input (the settings file, the payload archives, the PE version
# resource) under AddressSanitizer and UBSan for SECONDS each (default 600), outside the test
# run, which gives each only a minute. An input that crashes, leaks, hangs or exhausts memory
# is kept in tests/fuzz/regressions/TARGET/, which every test run replays; commit it with the fix.
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paths.sh"

seconds=${1:-600}
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(settings_file bundle_archive pe_version_reader)

"$here/build.sh" linux >/dev/null
fuzzers=$QV_BUILD_ROOT/linux/tests/fuzz
wine_libraries=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
declare -A seeds=(
    [settings_file]="$QV_ROOT/tests/fuzz/seeds/PluginManagerSettings.txt"
    [bundle_archive]="$QV_ROOT/tests/fuzz/seeds/small_bundle.zip $QV_ROOT/tests/fuzz/seeds/zip64_bundle.zip"
    [pe_version_reader]="$QV_BUILD_ROOT/linux/tools/stand_in/module.dll $wine_libraries/version.dll $wine_libraries/kernelbase.dll"
)

found=0
for target in "${targets[@]}"; do
    work=$(mktemp -d)
    mkdir "$work/corpus" "$work/scratch"
    regressions=$QV_ROOT/tests/fuzz/regressions/$target
    [ -d "$regressions" ] && cp "$regressions"/* "$work/corpus/" 2>/dev/null || true
    for seed in ${seeds[$target]}; do
        [ -f "$seed" ] && cp "$seed" "$work/corpus/"
    done

    echo "== $target, ${seconds} s"
    TMPDIR=$work/scratch "$fuzzers/qv_${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=5 \
        -rss_limit_mb=2048 -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" > "$work/log" 2>&1 || true
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY)" "$work/log" || true

    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
        [ -f "$artifact" ] || continue
        mkdir -p "$regressions"
        cp "$artifact" "$regressions/"
        echo "kept $regressions/$(basename "$artifact")"
        found=1
    done
    rm -rf "$work"
done
exit $found
