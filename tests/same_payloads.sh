#!/usr/bin/env bash
# Two builds of the same sources carry the same payload archives, byte for byte: a stand-in
# generated in one build folder is the one generated in any other.
# usage: same_payloads.sh PAYLOAD_DIR OTHER_PAYLOAD_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
for archive in $(cd "$1" && ls *.zip); do
    difference=$(cmp "$1/$archive" "$2/$archive" 2>&1) || fail "$archive differs between the builds: $difference"
done
finish
