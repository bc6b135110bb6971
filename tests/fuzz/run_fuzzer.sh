#!/usr/bin/env bash
# usage: run_fuzzer.sh FUZZER SECONDS SEED_FILE...
# A fresh corpus from the seeds that exist, and a fresh temporary folder, each run.
set -euo pipefail
fuzzer=$1 seconds=$2
shift 2
corpus=$(mktemp -d)
# On a memory file system when there is one: the archive target flushes every file it writes.
scratch=$(mktemp -d -p "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$corpus" "$scratch"' EXIT
for seed in "$@"; do
    [ -f "$seed" ] && cp "$seed" "$corpus/"
done
# Keep inputs small: the readers look at headers and names, so large seeds only slow the search.
TMPDIR=$scratch "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=5 -rss_limit_mb=2048 -seed=1 \
          -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
