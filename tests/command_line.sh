#!/usr/bin/env bash
# The command line as deployment tools use it: with no display at all, output to a pipe and to
# a file, exit codes as the caller sees them, and the installed tree checked file by file
# against the archives.
# usage: command_line.sh PAYLOAD_DIR PRODUCT_NAME PRODUCT_VERSION COMMAND...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
command_line_test "$@"

common="$WINEPREFIX/drive_c/Program Files/Common Files"
declare -A folder=([vst3]="$common/VST3" [clap]="$common/CLAP" [aax]="$common/Avid/Audio/Plug-Ins")
declare -A extension=([vst3]=.vst3 [clap]=.clap [aax]=.aaxplugin)

# The bundle of a format matches its archive.
same_as_archive() { same_as_zip "$payloads/$1.zip" "${folder[$1]}"; }
name_of() { echo "${1^^}"; }
# The formats as the passes below use them: the build's first and last, and one made to fail
# (the second, where there is one).
n=${#shipped[@]} first=${shipped[0]} last=${shipped[-1]} broken=${shipped[1]:-${shipped[0]}}
names=$(printf '"%s",' "${shipped[@]^^}"); names="[${names%,}]"
passes=0

# Nothing installed: one line per format, and the same as JSON.
qv 0 "${run[@]}" --status
[ "$(grep -c "not installed" "$work/out")" = "$n" ] || fail "--status before installing: $(cat "$work/out")"

# Install all, output through a pipe.
( code=0; "${run[@]}" --install all 2>"$work/err" || code=$?; echo $code >"$work/code" ) | cat >"$work/out"
passes=$((passes + 1))
[ "$(cat "$work/code")" = 0 ] || fail "--install all exited with $(cat "$work/code")"
[ "$(grep -c ": installed " "$work/out")" = "$n" ] || fail "--install all through a pipe said: $(cat "$work/out" "$work/err")"
for format in "${shipped[@]}"; do
    same_as_archive "$format" || fail "the $format bundle after --install all"
done

# A pass as JSON: one object a format asked for, in the table's order whatever the list's, each
# with its library's version (a VST3's from its module).
qv 0 "${run[@]}" --install "$last,$first" --json
passes=$((passes + 1))
jq -e --arg v "$module_version" --argjson n "$([ "$first" = "$last" ] && echo 1 || echo 2)" --arg f "$(name_of "$first")" \
    'length == $n and .[0].format == $f and all(.action == "install" and .ok and .reason == null)
     and all(.version_before == $v and .version_after == $v)' \
    "$work/out" >/dev/null || fail "--install $last,$first --json: $(cat "$work/out")"

# Status as text into a file, and as JSON.
qv 0 "${run[@]}" --status
[ "$(grep -c " installed " "$work/out")" = "$n" ] || fail "--status after installing: $(cat "$work/out")"
for f in "${shipped[@]}"; do
    grep -qF "$(printf '%-6s' "$(name_of "$f")")installed      $module_version " "$work/out" || fail "--status does not give the $f version: $(cat "$work/out")"
    grep -qE "^$(name_of "$f"): install ok; before: [^;]*; after: $module_version; at " \
         "$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManager.log" || fail "the log does not give the $f version"
done
qv 0 "${run[@]}" --status --json
jq -e --arg v "$module_version" --argjson names "$names" 'length == ($names | length) and all(.installed) and map(.format) == $names
       and all(.version == $v)' "$work/out" >/dev/null || fail "--status --json: $(cat "$work/out")"
if [ $windows = 1 ] && ships clap; then
    jq -e --arg p "C:\\Program Files\\Common Files\\CLAP\\$product.clap" 'map(select(.format == "CLAP"))[0].path == $p' "$work/out" >/dev/null \
        || fail "--status --json does not name the CLAP bundle as Windows does: $(cat "$work/out")"
fi

# Uninstall one, in any case.
uninstalled=$broken kept=$first
qv 0 "${run[@]}" --uninstall "${uninstalled^}"
passes=$((passes + 1))
[ ! -e "${folder[$uninstalled]}/$product${extension[$uninstalled]}" ] || fail "--uninstall ${uninstalled^} left the bundle"
[ "$kept" = "$uninstalled" ] || [ -e "${folder[$kept]}/$product${extension[$kept]}" ] || fail "--uninstall ${uninstalled^} took $kept too"
grep -q "^$(name_of "$uninstalled"): uninstalled from " "$work/out" || fail "--uninstall ${uninstalled^} said: $(cat "$work/out")"

# A usage error: 2, a message on standard error, nothing changed.
qv 2 "${run[@]}" --install vst4
grep -q 'unknown format "vst4"' "$work/err" || fail "an unknown format gave: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a usage error printed results"

# A format that fails: the code of its reason (267, ERROR_DIRECTORY, for an install folder that
# cannot be used), and the others still done.
rm -rf "${folder[$broken]}" && touch "${folder[$broken]}"
folder_code=$((267 % 256))
qv "$folder_code" "${run[@]}" --install "$broken,$last"
passes=$((passes + 1))
# (The last is whole already, and is said to be left as it is.)
grep -q "^$(name_of "$broken"): FAILED to install" "$work/out" \
    && { [ "$last" = "$broken" ] || grep -q "^$(name_of "$last"): $version is installed and intact at .*: left as it is" "$work/out"; } \
    || fail "a failing format: $(cat "$work/out")"
why="the install folder cannot be used: a file stands where a folder belongs: "
qv "$folder_code" "${run[@]}" --install "$broken" --json
[ "$(whole_exit_code --install "$broken")" = "$([ $windows = 1 ] && echo 267 || echo "$folder_code")" ] \
    || fail "a format whose install folder cannot be used did not exit 267"
passes=$((passes + 1))
passes=$((passes + 1))
jq -e --arg why "$why" '.[0].ok == false and (.[0].reason | startswith($why)) and .[0].version_after == null' "$work/out" >/dev/null \
    || fail "a failing format as JSON: $(cat "$work/out")"
if [ $windows = 1 ] && [ "$broken" = clap ]; then
    jq -e --arg p "C:\\Program Files\\Common Files\\CLAP\\$product.clap" '.[0].path == $p' "$work/out" >/dev/null \
        || fail "the failing format's JSON does not name its bundle as Windows does: $(jq -r '.[0].path' "$work/out")"
fi

# The licence that --install accepts, byte for byte as the build embedded it, and the version.
qv 0 "${run[@]}" --licence
tr -d '\r' <"$work/out" | cmp - "$(dirname "$0")/../resources/licence/template_eula.txt" \
    || fail "--licence does not print the licence as it is: $(head -c 200 "$work/out")"
qv 0 "${run[@]}" --version
[ "$(tr -d '\r' <"$work/out")" = "qv_installer $(sed -n 's/^project(.*VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt"), $product $version" ] \
    || fail "--version: $(cat "$work/out")"

# Another installer holds the machine's lock for longer than a pass waits: 1618, which deployment
# tools take as "try again later".
log="$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManager.log"
lock="$(dirname "$log")/PluginManager.lock"
if [ $windows = 1 ]; then
    # Wine's LockFileEx takes a POSIX record lock, which flock does not see.
    python3 -c 'import fcntl, sys, time; f = open(sys.argv[1], "r+"); fcntl.lockf(f, fcntl.LOCK_EX); time.sleep(8)' "$lock" &
else
    flock "$lock" sleep 8 &
fi
holder=$!
sleep 0.5
code=$(whole_exit_code --install "$first")
passes=$((passes + 1))
wait $holder
busy=1618
[ $windows = 1 ] || busy=$((1618 % 256))
[ "$code" = $busy ] || fail "a machine kept busy by another installer exited with $code, not $busy"

# Each pass is one record in the maker's log, the failure with its reason.
[ "$(grep -c "^....-..-..T..:..:..Z .* from the command line: " "$log")" = "$passes" ] \
    || fail "the log does not hold the $passes passes: $(cat "$log")"
grep -qF "$(name_of "$broken"): install FAILED; before: not installed; after: not installed; at " "$log" && grep -qF "; reason: $why" "$log" \
    || fail "the log does not say why $(name_of "$broken") failed: $(tail -n 8 "$log")"

# A link inside an old bundle that leads out of it, as a user who could write there might leave
# one: replacing the bundle and removing it take the link away, never what it leads to. (Wine
# shows a link to a file as the file itself, and deletes what it leads to by any means: only
# folder links are tried there.)
outside="$WINEPREFIX/drive_c/outside"
mkdir -p "$outside/folder" && echo keep >"$outside/folder/kept.txt" && echo keep >"$outside/kept.txt"
bundle="${folder[vst3]}/$product.vst3"
actions=(install uninstall)
ships vst3 || actions=()      # the VST3 bundle is the folder it is tried in
for action in "${actions[@]}"; do
    ln -sfn "$outside/folder" "$bundle/a folder link"
    [ $windows = 1 ] || ln -sfn "$outside/kept.txt" "$bundle/a file link"
    "${run[@]}" --$action vst3 >"$work/out" 2>&1 || true
    [ -f "$outside/folder/kept.txt" ] && [ -f "$outside/kept.txt" ] || fail "--$action vst3 removed what a link in the old bundle led to"
    # Wine cannot remove a link to a folder at all; Linux and Windows remove the link itself.
    if [ $windows = 0 ]; then
        if [ $action = install ]; then
            same_as_archive vst3 || fail "the VST3 bundle after replacing one with links in it: $(cat "$work/out")"
        else
            [ ! -e "$bundle" ] || fail "--uninstall vst3 left a bundle with links in it: $(cat "$work/out")"
        fi
    fi
done

# Started for the window where there is no display: a message and 1, never a crash (under
# Wine: no X display for its driver, as on a server).
qv 1 "${run[@]}"
grep -q "cannot open the installer's window" "$work/err" || fail "no display: $(cat "$work/err")"
[ $windows = 0 ] || grep -q "no display to draw on" "$work/err" || fail "no display under Wine: $(cat "$work/err")"
if [ $windows = 0 ]; then
    DISPLAY=:99999 qv 1 "${run[@]}"
    grep -q 'the X display ":99999" cannot be opened' "$work/err" || fail "an unreachable display: $(cat "$work/err")"
fi

finish
