#!/usr/bin/env bash
# usage: run_fuzzer.sh FUZZER SECONDS SEED_FILE...
# Seeds: the given files plus a few of Wine's libraries; a fresh corpus each run.
set -euo pipefail
fuzzer=$1 seconds=$2
shift 2
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$@" "$corpus/"
for dll in version kernelbase comctl32 shell32; do
    f=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/$dll.dll
    [ -f "$f" ] && cp "$f" "$corpus/"
done
# Keep inputs small: the reader looks at headers, so large seeds only slow the search.
"$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=5 -rss_limit_mb=2048 -seed=1 \
          -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
