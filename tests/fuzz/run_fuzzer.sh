#!/usr/bin/env bash
# usage: run_fuzzer.sh FUZZER SECONDS REGRESSION_FOLDER SEED_FILE...
# Replays every input that once crashed a reader (REGRESSION_FOLDER), then fuzzes from a fresh
# corpus of the seeds that exist and those inputs, in a fresh temporary folder each run.
set -euo pipefail
fuzzer=$1 seconds=$2 regressions=$3
shift 3
corpus=$(mktemp -d)
# On a memory file system when there is one: the archive target flushes every file it writes.
scratch=$(mktemp -d -p "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$corpus" "$scratch"' EXIT

known=()
if [ -d "$regressions" ]; then
    while IFS= read -r -d '' input; do known+=("$input"); done < <(find "$regressions" -type f -print0 | sort -z)
fi
if [ "${#known[@]}" -gt 0 ]; then
    echo "replaying ${#known[@]} inputs that once crashed a reader"
    TMPDIR=$scratch "$fuzzer" -runs=1 "${known[@]}" > "$scratch/replay.log" 2>&1 || { tail -n 40 "$scratch/replay.log"; exit 1; }
    cp "${known[@]}" "$corpus/"
fi

for seed in "$@"; do
    [ -f "$seed" ] && cp "$seed" "$corpus/"
done
[ "$seconds" -gt 0 ] || exit 0
# Keep inputs small: the readers look at headers and names, so large seeds only slow the search.
TMPDIR=$scratch "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=5 -rss_limit_mb=2048 -seed=1 \
          -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
