#!/usr/bin/env bash
# --verify and --repair as a support desk and a fleet tool's detection and remediation use them:
# every kind of harm on real installed bundles, exit codes as the caller sees them, JSON read by
# jq, the disk compared before and after a verify (times included), and a repair that mends
# only what was damaged.
# usage: verify_repair.sh PAYLOAD_DIR PRODUCT_NAME PRODUCT_VERSION COMMAND...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
command_line_test "$@"

# A shell sees an exit code's low byte; the whole code is read once, as a detection rule reads it.
damaged=1 absent=$((1605 % 256))

common="$WINEPREFIX/drive_c/Program Files/Common Files"
maker="$WINEPREFIX/drive_c/ProgramData/Quorvane"
vst3="$common/VST3/$product.vst3"
clap="$common/CLAP/$product.clap"
aax="$common/Avid/Audio/Plug-Ins/$product.aaxplugin"

# Everything below the folders the installer may write, with sizes, times and modes (never the
# time of last access, which reading changes). Under Wine the temporary folder is the prefix's
# own; Wine itself keeps its sockets in the one it is given.
temporary=$TMPDIR
[ $windows = 0 ] || temporary="$WINEPREFIX/drive_c/users"
disk() { { find "$WINEPREFIX/drive_c/ProgramData" "$common" "$temporary" -printf '%p %y %s %T@ %C@ %m %i\n' 2>/dev/null || true; } | sort; }
unchanged_by() {    # unchanged_by EXPECTED_EXIT ARGS...: runs the installer; the disk must stay as it was
    disk >"$work/before"
    qv "$1" "${run[@]}" "${@:2}"
    disk >"$work/after"
    diff "$work/before" "$work/after" >"$work/diff" || fail "${*:2} changed the disk: $(head -5 "$work/diff")"
}
json() { jq -e "$1" "$work/out" >/dev/null || fail "$2: $(cat "$work/out" "$work/err")"; }

# Nothing installed, on a machine the maker's installers never ran on: absent, and not even the
# maker's folder, a lock or a settings file is made.
unchanged_by "$absent" --verify
[ ! -e "$maker" ] && [ ! -e "$common/Quorvane" ] || fail "--verify made the maker's or the administrators' folder"
[ "$(grep -c ": not installed at " "$work/out")" = 3 ] || fail "--verify with nothing installed: $(cat "$work/out")"
unchanged_by "$absent" --verify --json
json 'length == 3 and all(.installed == false and .intact == false and .version == null and .changed == null
      and .missing == null and .extra == null and .state == "not_installed" and .reason == null)' "--verify --json with nothing installed"
jq -e --arg name "$product.vst3" '.[0].path | endswith("VST3/" + $name) or endswith("VST3\\" + $name)' "$work/out" >/dev/null \
    || fail "--verify --json's path: $(cat "$work/out")"

qv 0 "${run[@]}" --install all
# It holds no lock: a pass that holds the machine's lock meanwhile does not hold it up.
lock="$common/Quorvane/PluginManager.lock"
# Wine's LockFileEx takes a POSIX record lock, which flock does not see.
take=flock
[ $windows = 0 ] || take=lockf
python3 -c 'import fcntl, sys, time; f = open(sys.argv[1], "r+"); getattr(fcntl, sys.argv[2])(f, fcntl.LOCK_EX); time.sleep(30)' "$lock" $take &
holder=$!
sleep 0.5
start=$SECONDS
unchanged_by 0 --verify --quiet
[ $((SECONDS - start)) -lt 5 ] || fail "--verify waited for the lock a pass holds"
kill $holder
wait $holder 2>/dev/null || true
[ "$(grep -c ": intact" "$work/out")" = 3 ] || fail "--verify after installing: $(cat "$work/out")"
unchanged_by 0 --verify --json
json 'length == 3 and all(.installed and .intact and .carried_version == "'"$module_version"'"
      and .changed.count == 0 and .missing.count == 0 and .extra.count == 0 and .state == "intact")' "--verify --json when all is whole"

# The harm: a changed byte in the VST3 module, a file gone from AAX, things added to both, and a
# link inside VST3 that leads to a folder full of files. CLAP stays whole.
python3 - "$vst3/Contents/x86_64-win/$product.vst3" <<'PY'
import sys
with open(sys.argv[1], 'r+b') as f:
    f.seek(5000); b = f.read(1); f.seek(5000); f.write(bytes([b[0] ^ 1]))
PY
rm "$aax/Plugin.ico"
mkdir -p "$work/outside"
for i in $(seq 50); do echo "$i" >"$work/outside/file $i"; done
ln -s "$work/outside" "$vst3/Contents/a folder link"
# A name as a user may give it, which the report must carry exactly: a bidirectional control, a
# line separator and, where the system allows them in names, quotes, a backslash, a tab and a
# line feed.
odd=$'odd \u202e name\u2028'
[ $windows = 1 ] || odd=$'odd \\ \t\n \u202e "name"\u2028'
: >"$aax/$odd"

unchanged_by "$damaged" --verify
grep -q "^VST3: damaged: 1 changed ($product.vst3/Contents/x86_64-win/$product.vst3), 1 extra ($product.vst3/Contents/a folder link); $module_version at \|^VST3: damaged: 1 changed ($product.vst3/Contents/x86_64-win/$product.vst3), 1 extra ($product.vst3/Contents/a folder link) at " "$work/out" \
    || fail "--verify of a changed module and a link: $(cat "$work/out")"
grep -q "^CLAP: intact; $module_version at " "$work/out" || fail "--verify of a whole CLAP beside damaged formats: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" = 3 ] || fail "a name with a line feed broke the report's lines: $(cat "$work/out")"
unchanged_by "$damaged" --verify --json
json '.[0].intact == false and .[0].changed == {"count": 1, "names": ["'"$product"'.vst3/Contents/x86_64-win/'"$product"'.vst3"]}
      and .[0].extra.count == 1 and .[0].missing.count == 0 and .[0].state == "damaged" and .[1].intact' "--verify --json of a damaged VST3"
jq -e --arg odd "$product.aaxplugin/$odd" --arg ico "$product.aaxplugin/Plugin.ico" \
    '.[2].missing == {"count": 1, "names": [$ico]} and .[2].extra == {"count": 1, "names": [$odd]}' "$work/out" >/dev/null \
    || fail "--verify --json of AAX with an oddly named file: $(cat "$work/out")"
unchanged_by 0 --verify clap
unchanged_by "$damaged" --verify=aax,clap
# A Linux file name need not be UTF-8 at all: bytes of no character, and a surrogate's three
# bytes. The report shows them escaped, and its JSON stays valid for a strict parser.
if [ $windows = 0 ]; then
    raw=$'raw \xff \xed\xa0\x80 name'
    : >"$aax/$raw"
    unchanged_by "$damaged" --verify aax --json
    jq -e --arg name "$product.aaxplugin/raw \\xff \\ud800 name" '.[0].extra.names | index($name) != null' "$work/out" >/dev/null \
        || fail "--verify --json of a name that is not UTF-8: $(cat "$work/out")"
    python3 -c 'import json, sys; json.loads(open(sys.argv[1], "rb").read().decode("utf-8", "strict"))' "$work/out" \
        || fail "--verify --json of a name that is not UTF-8 is not strict JSON"
    unchanged_by "$damaged" --verify aax
    grep -qF 'raw \xff \ud800 name' "$work/out" || fail "--verify of a name that is not UTF-8: $(cat "$work/out")"
    rm "$aax/$raw"
fi

# Repair mends VST3 and AAX and leaves CLAP exactly as it was, to its times; what the link led
# to is not touched. (Wine cannot remove a link to a folder at all, so there it goes first.)
[ $windows = 0 ] || rm "$vst3/Contents/a folder link"
stat -c '%i %Y %Z %s' "$clap" >"$work/clap before"
qv 0 "${run[@]}" --repair
grep -q "^VST3: damaged: .*: installed $version again at " "$work/out" || fail "--repair of VST3: $(cat "$work/out")"
grep -q "^CLAP: intact: left alone.\?$" "$work/out" || fail "--repair of a whole CLAP: $(cat "$work/out")"
grep -q "^AAX: damaged: .*: installed $version again at " "$work/out" || fail "--repair of AAX: $(cat "$work/out")"
stat -c '%i %Y %Z %s' "$clap" | cmp -s - "$work/clap before" || fail "--repair touched the whole CLAP bundle"
same_as_zip "$payloads/vst3.zip" "$common/VST3" || fail "the VST3 bundle after --repair"
same_as_zip "$payloads/aax.zip" "$common/Avid/Audio/Plug-Ins" || fail "the AAX bundle after --repair"
[ "$(ls "$work/outside" | wc -l)" = 50 ] || fail "--repair removed what a link in the bundle led to"
record=$(awk 'BEGIN { RS = "" } END { print }' "$maker/PluginManager.log")
for line in "repair from the command line: succeeded" "VST3: repair ok; .*found: damaged: 1 changed .*; installed again" \
            "CLAP: repair ok; .*found: intact; left alone" "AAX: repair ok; .*found: damaged: 1 missing .*; installed again"; do
    grep -q "$line" <<<"$record" || fail "the log's record of --repair lacks \"$line\": $record"
done
unchanged_by 0 --verify

# An uninstall never follows a link in the bundle: what it leads to stays. (Wine follows a link's
# handle, and cannot remove one to a folder, so there it may be left, and the pass fails.)
ln -s "$work/outside" "$vst3/Contents/a folder link"
code=0
"${run[@]}" --uninstall vst3 >"$work/out" 2>&1 || code=$?
[ "$(ls "$work/outside" | wc -l)" = 50 ] || fail "--uninstall removed what a link in the bundle led to: $(cat "$work/out")"
if [ $windows = 0 ]; then
    [ "$code" = 0 ] && [ ! -e "$vst3" ] || fail "--uninstall of a bundle with a link in it: $code: $(cat "$work/out")"
else
    find "$common/VST3" -maxdepth 1 -type l -delete 2>/dev/null || true
    find "$common/VST3" -name "a folder link" -type l -delete 2>/dev/null || true
fi
qv 0 "${run[@]}" --install vst3
unchanged_by 0 --verify

# Another version: said, nothing else compared, and not repaired.
python3 - "$clap" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'\xbd\x04\xef\xfe') + 12
data[at + 2] -= 1
open(sys.argv[1], 'wb').write(data)
PY
other=$(python3 -c "import sys; p = sys.argv[1].split('.'); p[2] = str(int(p[2]) - 1); print('.'.join(p))" "$module_version")
unchanged_by "$damaged" --verify clap
grep -q "^CLAP: another version is installed: $other, not $module_version; nothing else was compared; $other at " "$work/out" \
    || fail "--verify of another version: $(cat "$work/out")"
unchanged_by "$damaged" --verify clap --json
json '.[0].state == "other_version" and .[0].version == "'"$other"'" and .[0].changed == null' "--verify --json of another version"
md5sum "$clap" >"$work/clap sum"
qv 0 "${run[@]}" --repair clap --json
json '.[0].action == "repair" and .[0].ok and .[0].reinstalled == false and (.[0].found | startswith("another version"))' "--repair of another version"
md5sum -c --quiet "$work/clap sum" || fail "--repair replaced another version"

# A newer version: an install or a repair keeps it and says so, with the code deployment tools
# take for "another version is installed", unless a downgrade is allowed.
python3 - "$clap" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'\xbd\x04\xef\xfe') + 12
data[at + 2] += 2
open(sys.argv[1], 'wb').write(data)
PY
newer=$(python3 -c "import sys; p = sys.argv[1].split('.'); p[2] = str(int(p[2]) + 1); print('.'.join(p[:3]))" "$module_version")
md5sum "$clap" >"$work/clap sum"
downgrade=$((1638 % 256))
for action in --install --repair; do
    qv "$downgrade" "${run[@]}" $action clap
    tr -d '\r' <"$work/out" | grep -qxF "CLAP: $newer is installed, newer than this installer's $version: kept; --allow-downgrade replaces it" \
        || fail "$action over a newer version: $(cat "$work/out")"
    md5sum -c --quiet "$work/clap sum" || fail "$action replaced a newer version"
done
[ "$(whole_exit_code --install clap)" = "$([ $windows = 1 ] && echo 1638 || echo "$downgrade")" ] || fail "--install over a newer version did not exit 1638"
qv "$downgrade" "${run[@]}" --install clap --json
json '.[0].ok == false and .[0].kind == "newer_installed" and .[0].version_after == .[0].version_before' "--install --json over a newer version"
qv 0 "${run[@]}" --install clap --allow-downgrade
! md5sum -c --quiet "$work/clap sum" >/dev/null 2>&1 || fail "--install --allow-downgrade kept the newer version"
unchanged_by 0 --verify clap
# Back to the older version, for what follows.
python3 - "$clap" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'\xbd\x04\xef\xfe') + 12
data[at + 2] -= 1
open(sys.argv[1], 'wb').write(data)
PY
md5sum "$clap" >"$work/clap sum"

# Absent beside another version is still damage to a detection rule; absent alone has its own code.
rm -rf "$aax"
unchanged_by "$absent" --verify aax
whole=$(whole_exit_code --verify aax)
[ "$whole" = "$([ $windows = 1 ] && echo 1605 || echo "$absent")" ] || fail "--verify of an absent format exited with $whole"
unchanged_by "$damaged" --verify
qv 0 "${run[@]}" --repair aax
grep -q "^AAX: not installed: left alone.\?$" "$work/out" || fail "--repair of an absent format: $(cat "$work/out")"
[ ! -e "$aax" ] || fail "--repair installed a format that was not installed"

# Verify reads the settings file as the window does, and makes no folder it names.
settings="$maker/PluginManagerSettings.txt"
cp -p "$settings" "$work/settings"
sed -i 's|VST3_Path="[^"]*"|VST3_Path="C:\\Elsewhere\\VST3"|' "$settings"
unchanged_by "$absent" --verify vst3
grep -q "^VST3: not installed at .*Elsewhere.VST3.$product.vst3" "$work/out" || fail "--verify did not look where the settings file says: $(cat "$work/out")"
[ ! -e "$WINEPREFIX/drive_c/Elsewhere" ] || fail "--verify made a folder the settings file names"
cp -p "$work/settings" "$settings"

# One that users could change is ignored, saying why, and is left as it is.
if [ $windows = 0 ]; then
    chmod 666 "$maker/PluginManagerSettings.txt"
    unchanged_by "$damaged" --verify
    grep -q "PluginManagerSettings.txt was not used: " "$work/err" || fail "--verify with an untrusted settings file said: $(cat "$work/err")"
fi

# Wrong lists are refused as for any option.
qv 2 "${run[@]}" --verify bogus
qv 2 "${run[@]}" --verify --repair
finish
