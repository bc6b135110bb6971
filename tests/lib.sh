# Sourced by every shell test right after `set -euo pipefail`: what they all need.
#   $work                a scratch folder of the test's own, removed when the test ends
#   fail WHAT            counts a failed check and says what failed; the test goes on
#   $shipped, ships ID   the formats the build ships (vst3 clap aax), and whether it ships one
#   finish               says how the checks went and ends the test with their status
#   on_exit COMMAND      runs COMMAND when the test ends, however it ends, before $work goes
#   fresh_prefix [wine]  drive C (WINEPREFIX) in a new Wine prefix below $work; with "wine" the
#                        prefix is made in full first, since a program started into a prefix that
#                        is still being made can fail to load the system's own libraries
#   find_window TITLE    the visible X window with exactly that title, or nothing
#   await_window TITLE   the same, waiting up to a minute for it to appear
#   kept_window PID      the installer's window that program PID keeps, waiting up to two minutes:
#                        found twice in a row, since some platforms replace the first one they make;
#                        nothing if the program ends first
#   screenshot WINDOW FILE
#   command_line_test PAYLOAD_DIR PRODUCT_NAME PRODUCT_VERSION COMMAND...
#                        a test of the command line with no display: sets $payloads, $product,
#                        $version, the modules' four-number $module_version, the installer as
#                        ${run[@]} and windows=1 when COMMAND is wine; a fresh prefix, and the
#                        temporary and home folders inside $work
#   qv EXPECTED_EXIT ARGS...   runs a program, output to $work/out and $work/err, and fails unless
#                        it exits with EXPECTED_EXIT
#   same_as_zip ZIP FOLDER     whether the folder holds exactly the archive's entries
#   whole_exit_code ARGS...    the exit code of "${run[@]}" ARGS...: a shell sees only its low
#                        byte, so with windows=1 it is read whole, as cmd reads it
#   windows_path PATH    PATH as Windows names it under Wine
#   lean_copy_of PROGRAM the lean copy the build made beside PROGRAM (PROGRAM_lean, and .exe)

# The formats the build under test ships, as the command line names them (QV_SHIPPED, from the
# build; every format of the table otherwise): ships ID says whether one is among them.
read -r -a shipped <<<"${QV_SHIPPED:-vst3 clap aax}"
ships() { [[ " ${shipped[*]} " == *" $1 "* ]]; }

work=$(mktemp -d)
failures=0
exit_commands=()

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

on_exit() { exit_commands+=("$1"); }

run_exit_commands() {
    local command
    for command in "${exit_commands[@]}"; do eval "$command" || true; done
    rm -rf "$work"
}
trap run_exit_commands EXIT

fresh_prefix() {
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
    on_exit 'wineserver -k >/dev/null 2>&1'
    if [ "${1:-}" = wine ]; then
        wineboot --init >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
    fi
}

find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1 || true; }

await_window() {
    local found=
    for _ in $(seq 120); do
        found=$(find_window "$1")
        [ -n "$found" ] && break
        sleep 0.5
    done
    echo "$found"
}

kept_window() {
    local window= previous=
    for _ in $(seq 1200); do
        window=$(find_window qv_installer)
        [ -n "$window" ] && [ "$window" = "$previous" ] && break
        previous=$window
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    echo "$window"
}

screenshot() { import -window "$1" "$2"; }

finish() {
    if [ "$failures" -eq 0 ]; then echo "$(basename "$0"): all checks passed"; else echo "$(basename "$0"): $failures checks failed"; fi
    [ "$failures" -eq 0 ]
}

# qv EXPECTED_EXIT ARGS...: runs the program, standard output to $work/out, errors to $work/err.
qv() {
    local expected=$1; shift
    local code=0
    "$@" >"$work/out" 2>"$work/err" || code=$?
    [ "$code" = "$expected" ] || fail "$* exited with $code, not $expected: $(cat "$work/out" "$work/err")"
}

# same_as_zip ZIP FOLDER: every entry of the archive is in the folder with the same bytes, and
# nothing else is.
same_as_zip() {
    python3 - "$1" "$2" <<'PY'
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

lean_copy_of() {
    case $1 in
        *.exe) echo "${1%.exe}_lean.exe" ;;
        *) echo "${1}_lean" ;;
    esac
}

# On a loaded machine winepath may come back with nothing, and cmd then says 9009 ("not
# recognised"), a code the installer never gives: both are tried again.
windows_path() {
    local path=
    for _ in 1 2 3 4 5; do
        path=$(winepath -w "$1" 2>/dev/null || true)
        [ -n "$path" ] && break
        sleep 1
    done
    echo "$path"
}

whole_exit_code() {
    if [ $windows = 1 ]; then
        local program code=
        program=$(windows_path "${run[1]}")
        for _ in 1 2 3; do
            code=$({ wine cmd /v:on /c "$program $* & echo exit=!errorlevel!" 2>/dev/null || true; } \
                   | tr -d '\r' | sed -n 's/^exit=//p')
            [ "$code" != 9009 ] && break
            sleep 1
        done
        echo "$code"
    else
        local code=0
        "${run[@]}" "$@" >/dev/null 2>&1 || code=$?
        echo $code
    fi
}

command_line_test() {
    payloads=$1 product=$2 version=$3
    shift 3
    run=("$@")
    windows=0
    [ "$1" = wine ] && windows=1
    fresh_prefix "$1"
    export TMPDIR="$work/tmp" HOME="$work/home"
    unset DISPLAY
    mkdir -p "$HOME" "$TMPDIR"
    module_version=$version
    while [ "$(tr -cd . <<<"$module_version" | wc -c)" -lt 3 ]; do module_version=$module_version.0; done
}

# start_timestamp_authority SOURCE_DIR: an RFC 3161 time-stamp authority on 127.0.0.1 for this
# test, with a certificate for time stamping only ($work/tsa.pem); its address in $timestamp_url.
start_timestamp_authority() {
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quorvane Test TSA" \
        -addext "extendedKeyUsage=critical,timeStamping" -keyout "$work/tsa.key" -out "$work/tsa.pem" 2>/dev/null
    echo 01 >"$work/tsa.serial"
    cat >"$work/tsa.cnf" <<TSA
[ tsa ]
default_tsa = authority
[ authority ]
serial = $work/tsa.serial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
ess_cert_id_alg = sha256
TSA
    python3 "$1/tests/timestamp_authority.py" "$work/tsa.cnf" "$work/tsa.pem" "$work/tsa.key" >"$work/tsa.port" &
    on_exit "kill $!"
    for _ in $(seq 50); do [ -s "$work/tsa.port" ] && break; sleep 0.1; done
    timestamp_url="http://127.0.0.1:$(head -n 1 "$work/tsa.port")"
}
