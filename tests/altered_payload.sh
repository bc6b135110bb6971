#!/usr/bin/env bash
# An installer whose carried archive was altered after the build (a damaged or tampered
# download) so that two of its entries name one file on Windows: every pass refuses it before
# anything is written, as a damaged archive, with the code deployment tools know for one, in
# the text, the JSON and the log alike.
# usage: altered_payload.sh PAYLOAD_DIR PRODUCT_NAME PRODUCT_VERSION PAYLOAD_APPEND ZIP_PACK COMMAND...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
append=$4 pack=$5
command_line_test "$1" "$2" "$3" "${@:6}"

# The first shipped format's archive gets two entries that differ only in case; the others stay.
declare -A extension=([vst3]=.vst3 [clap]=.clap [aax]=.aaxplugin)
format=${shipped[0]} bundle="$product${extension[${shipped[0]}]}"
printf 'one\n' >"$work/one" && printf 'two\n' >"$work/two"
"$pack" "$work/twins.zip" 2026-11-20T14:32:10 "$bundle\\Contents\\Resources\\casetwin.txt=$work/one" \
        "$bundle\\Contents\\Resources\\CaseTwin.txt=$work/two"
archives=()
for f in "${shipped[@]}"; do
    if [ "$f" = "$format" ]; then archives+=("$work/twins.zip"); else archives+=("$payloads/$f.zip"); fi
done
altered="$work/altered/$(basename "${run[-1]}")"
mkdir -p "$(dirname "$altered")"
cp "${run[-1]}" "$altered"
"$append" "$altered" "$(lean_copy_of "${run[-1]}")" "${archives[@]}" >/dev/null
run[-1]=$altered

common="$WINEPREFIX/drive_c/Program Files/Common Files"
log="$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManager.log"
reason="the archive is damaged: entry \"$bundle\\Contents\\Resources\\CaseTwin.txt\" and entry \"$bundle\\Contents\\Resources\\casetwin.txt\" name one file on Windows, which does not tell names apart by their case"
name=${format^^}

code=$(whole_exit_code --install "$format")
[ "$code" = "$([ $windows = 1 ] && echo 1620 || echo $((1620 % 256)))" ] || fail "--install $format exited with $code, not 1620"
qv $((1620 % 256)) "${run[@]}" --install "$format"
line=$(tr -d '\r' <"$work/out")
[[ "$line" == "$name: FAILED to install at "*": $reason" ]] || fail "--install $format said: $line"
grep -qF "$name: install FAILED; before: not installed; after: not installed; at " "$log" && grep -qF "; reason: $reason" "$log" \
    || fail "the log does not say why: $(tail -n 5 "$log")"

qv $((1620 % 256)) "${run[@]}" --install "$format" --json
jq -e --arg r "$reason" --arg f "$name" 'length == 1 and .[0].format == $f and (.[0].ok | not) and .[0].kind == "damaged_archive"
       and .[0].reason == $r and .[0].version_after == null' "$work/out" >/dev/null || fail "--install $format --json: $(cat "$work/out")"

# Nothing was written for it: no bundle, no staging copy, and no folder the passes made.
left=$(find "$common" -iname "*$bundle*" 2>/dev/null | head -n 3)
[ -z "$left" ] || fail "a refused archive left $left"

# The other formats still install from the same executable.
for f in "${shipped[@]:1}"; do
    qv 0 "${run[@]}" --install "$f"
done
finish
