#!/usr/bin/env bash
# The command line as deployment tools use it: with no display at all, output to a pipe and to
# a file, exit codes as the caller sees them, and the installed tree checked file by file
# against the archives.
# usage: command_line.sh PAYLOAD_DIR PRODUCT_NAME COMMAND...
set -euo pipefail
payloads=$1 product=$2
shift 2
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" TMPDIR="$work" HOME="$work/home" WINEDEBUG=-all
unset DISPLAY
mkdir -p "$WINEPREFIX" "$HOME"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

windows=0
if [ "$1" = wine ]; then
    windows=1
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
fi

common="$WINEPREFIX/drive_c/Program Files/Common Files"
declare -A folder=([vst3]="$common/VST3" [clap]="$common/CLAP" [aax]="$common/Avid/Audio/Plug-Ins")
declare -A extension=([vst3]=.vst3 [clap]=.clap [aax]=.aaxplugin)

# qv EXPECTED_EXIT ARGS...: runs the program, standard output to $work/out, errors to $work/err.
qv() {
    local expected=$1; shift
    local code=0
    "$@" >"$work/out" 2>"$work/err" || code=$?
    [ "$code" = "$expected" ] || fail "$* exited with $code, not $expected: $(cat "$work/out" "$work/err")"
}
run=("$@")

# Every entry of the format's archive is in the bundle with the same bytes, and nothing else is.
same_as_archive() {
    python3 - "$payloads/$1.zip" "${folder[$1]}" <<'PY'
import os, sys, zipfile
archive, folder = sys.argv[1], sys.argv[2]
want = {}
with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        name = info.filename.replace('\\', '/')
        want[name.rstrip('/')] = None if name.endswith('/') else z.read(info)
have = {}
for root, dirs, files in os.walk(folder):
    for d in dirs:
        have[os.path.relpath(os.path.join(root, d), folder)] = None
    for f in files:
        with open(os.path.join(root, f), 'rb') as fh:
            have[os.path.relpath(os.path.join(root, f), folder)] = fh.read()
# Folders the archive only implies are made too.
for name in list(want):
    parts = name.split('/')
    for i in range(1, len(parts)):
        want.setdefault('/'.join(parts[:i]), None)
bad = sorted(n for n in set(want) | set(have) if want.get(n, b'?') != have.get(n, b'!'))
if bad:
    print('differs from the archive:', ', '.join(bad[:5]))
    sys.exit(1)
PY
}

# Nothing installed: one line per format, and the same as JSON.
qv 0 "${run[@]}" --status
[ "$(grep -c "not installed" "$work/out")" = 3 ] || fail "--status before installing: $(cat "$work/out")"

# Install all, output through a pipe.
( code=0; "${run[@]}" --install all 2>"$work/err" || code=$?; echo $code >"$work/code" ) | cat >"$work/out"
[ "$(cat "$work/code")" = 0 ] || fail "--install all exited with $(cat "$work/code")"
[ "$(grep -c ": installed " "$work/out")" = 3 ] || fail "--install all through a pipe said: $(cat "$work/out" "$work/err")"
for format in vst3 clap aax; do
    same_as_archive "$format" || fail "the $format bundle after --install all"
done

# Status as text into a file, and as JSON.
qv 0 "${run[@]}" --status
[ "$(grep -c " installed " "$work/out")" = 3 ] || fail "--status after installing: $(cat "$work/out")"
grep -q "^CLAP  installed      3\.0\.14\.0 " "$work/out" || fail "--status does not give the CLAP version: $(cat "$work/out")"
qv 0 "${run[@]}" --status --json
jq -e 'length == 3 and all(.installed) and (map(.format) == ["VST3","CLAP","AAX"])
       and .[1].version == "3.0.14.0"' "$work/out" >/dev/null || fail "--status --json: $(cat "$work/out")"
if [ $windows = 1 ]; then
    jq -e --arg p "C:\\Program Files\\Common Files\\CLAP\\$product.clap" '.[1].path == $p' "$work/out" >/dev/null \
        || fail "--status --json does not name the CLAP bundle as Windows does: $(jq -r '.[1].path' "$work/out")"
fi

# Uninstall one, in any case.
qv 0 "${run[@]}" --uninstall Clap
[ ! -e "${folder[clap]}/$product.clap" ] || fail "--uninstall Clap left the bundle"
[ -e "${folder[vst3]}/$product.vst3" ] || fail "--uninstall Clap took the VST3 bundle too"
grep -q "^CLAP: uninstalled from " "$work/out" || fail "--uninstall Clap said: $(cat "$work/out")"

# A usage error: 2, a message on standard error, nothing changed.
qv 2 "${run[@]}" --install vst4
grep -q 'unknown format "vst4"' "$work/err" || fail "an unknown format gave: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a usage error printed results"

# A format that fails: 1, and the others still done.
rm -rf "${folder[clap]}" && touch "${folder[clap]}"
qv 1 "${run[@]}" --install clap,aax
grep -q "^CLAP: FAILED to install" "$work/out" && grep -q "^AAX: installed" "$work/out" \
    || fail "a failing format: $(cat "$work/out")"

# Started for the window where there is no display: a message and 1, never a crash.
if [ $windows = 0 ]; then
    qv 1 "${run[@]}"
    grep -q "cannot open the installer's window" "$work/err" || fail "no display: $(cat "$work/err")"
    DISPLAY=:99999 qv 1 "${run[@]}"
    grep -q 'the X display ":99999" cannot be opened' "$work/err" || fail "an unreachable display: $(cat "$work/err")"
fi

[ $failures = 0 ] && echo "command line: all checks passed"
exit $((failures > 0))
