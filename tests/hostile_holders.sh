#!/usr/bin/env bash
# The names of the programs that hold a file are the programs' own, so a standard user chooses
# them. With a Restart Manager that reports 4096 holders, each a name as long as the system
# allows and full of control, line-breaking and bidirectional characters, a pass that meets a
# held bundle still ends within seconds, names three and counts the rest, and shows none of
# those characters raw: not in the command line's text, nor in its JSON (which a JSON parser
# reads back), nor in the log.
# usage: hostile_holders.sh STAND_IN_RESTART_MANAGER HOLD_OPEN PRODUCT_NAME COMMAND...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
standin=$1 hold=$2 product=$3
shift 3
fresh_prefix wine
export TMPDIR="$work"
unset DISPLAY
bundle="$WINEPREFIX/drive_c/Program Files/Common Files/CLAP/$product.clap"
log="$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManager.log"

"$@" --install clap >/dev/null 2>&1 || fail "the first install failed"
# A byte more than the archive's: a whole copy would be left as it is, held or not.
printf x >>"$bundle"
cp "$standin" "$WINEPREFIX/drive_c/windows/system32/rstrtmgr.dll"

# The bundle held as a host holds it, until the holder's input closes.
mkfifo "$work/hold_input"
wine "$hold" "$(winepath -w "$bundle")" <"$work/hold_input" >"$work/held" & holder=$!
exec 5>"$work/hold_input"
for _ in $(seq 600); do grep -q held "$work/held" 2>/dev/null && break; sleep 0.1; done
grep -q held "$work/held" || fail "the bundle could not be held open"

# Only the program under test reads the stand-in: the system's own is the default.
passes() {   # passes OUTPUT ARGS...: one pass, its output in OUTPUT, its time in $milliseconds
    local out=$1 start code=0
    shift
    start=$(date +%s%N)
    WINEDLLOVERRIDES=rstrtmgr=n timeout 120 "${run[@]}" "$@" >"$out" 2>&1 || code=$?
    milliseconds=$(( ($(date +%s%N) - start) / 1000000 ))
    # 32, ERROR_SHARING_VIOLATION: the one reason the format failed for, a file in use.
    [ "$code" = 32 ] || fail "$* exited with $code, not 32: $(head -c 600 "$out")"
    [ "$milliseconds" -le 30000 ] || fail "$* took $milliseconds ms"
    echo "$*, with 4096 hostile holders: $milliseconds ms"
}
run=("$@")
passes "$work/json" --install clap --json
passes "$work/text" --install clap
exec 5>&-
wait "$holder" || true

jq -e . "$work/json" >/dev/null || fail "jq refuses the JSON: $(head -c 300 "$work/json")"
if python3 - "$work/json" "$work/text" "$log" <<'PY'
import json, re, sys
json_path, text_path, log_path = sys.argv[1:]
failures = []
raw = open(json_path, 'rb').read()
try:
    formats = json.loads(raw.decode('ascii'))
except Exception as e:
    failures.append('the JSON does not parse: %s' % e)
    formats = []
for f in formats:
    if f['format'] == 'CLAP':
        reason = f['reason'] or ''
        if 'and 4093 more: close them and try again' not in reason:
            failures.append('the JSON reason does not count the rest: %r' % reason[-200:])
        if len(reason) > 1000:
            failures.append('the JSON reason is %d characters long' % len(reason))
# What people read: valid UTF-8 (a strict read), no control character but the line feed, no
# line or paragraph separator, no bidirectional control or character that shows as nothing, and
# so no line that a name begins.
shown = re.compile('[\x00-\x09\x0b-\x1f\x7f-\x9f\u00ad\u115f\u2028\u2029\u061c\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff]')
for what, path in (('the text', text_path), ('the log', log_path)):
    text = open(path, encoding='utf-8').read()
    if shown.search(text):
        failures.append('%s shows a control character raw: %r' % (what, shown.search(text).group()))
    for line in text.splitlines():
        if 'SUCCEEDED' in line and not re.match(r'^(CLAP|VST3|AAX)\b', line):
            failures.append('%s has a line a holder began: %r' % (what, line[:120]))
if 'and 4093 more' not in open(text_path, encoding='utf-8').read():
    failures.append('the text does not count the rest')
for f in failures:
    print('FAIL: ' + f)
sys.exit(1 if failures else 0)
PY
then :; else fail "what the pass showed"; fi
finish
