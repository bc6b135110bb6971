#!/usr/bin/env bash
# Two builds of the same sources carry the same payload archives, byte for byte: a stand-in
# generated in one build folder is the one generated in any other.
# usage: same_payloads.sh PAYLOAD_DIR OTHER_PAYLOAD_DIR
set -euo pipefail
failures=0
for archive in vst3.zip clap.zip aax.zip; do
    if ! difference=$(cmp "$1/$archive" "$2/$archive" 2>&1); then
        echo "FAIL: $archive differs between the builds: $difference"
        failures=$((failures + 1))
    fi
done
[ $failures = 0 ] && echo "the payload archives are the same in both builds"
exit $((failures > 0))
