#!/usr/bin/env bash
# A maker's catalogue under Wine: a second product of the same maker, with a name beyond ASCII and
# two formats, built from the same sources, beside this build's. They share the settings file, the
# maker's folders and the locks, and each keeps its own entry among the installed apps, keyed in
# UTF-8 as its winget manifest's ProductCode names it. Installed in either order and at once, both
# are listed; one removed through its own quiet uninstall string leaves the other listed,
# installed and whole. The second is signed by its build, with a PKCS#12 key made here: its kept
# lean copy is signed too, as the installer is.
# usage: two_products.sh SOURCE_DIR WINDOWS_BUILD_DIR PRODUCT_NAME wine INSTALLER
set -euo pipefail
source "$(dirname "$0")/lib.sh"
src=$1 framework=$2 product=$3 first=$5
fresh_prefix wine
export TMPDIR="$work/tmp" HOME="$work/home"
mkdir -p "$TMPDIR" "$HOME"
unset DISPLAY
# Wine reads its arguments in the locale's encoding, and writes to a pipe in the console's code
# page (437), which iconv reads back.
export LANG=C.UTF-8
from_console() { iconv -f CP437 -t UTF-8 | tr -d '\r'; }

second_name="Ösel Verb"
password='not a real secret'
openssl req -x509 -newkey rsa:2048 -days 2 -subj "/CN=Quorvane Test Maker" -addext extendedKeyUsage=codeSigning \
    -keyout "$work/maker.key" -out "$work/maker.pem" -passout pass:"$password" 2>/dev/null
openssl pkcs12 -export -in "$work/maker.pem" -inkey "$work/maker.key" -passin pass:"$password" -out "$work/maker.p12" -passout pass:"$password"
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$framework/CMakeCache.txt")
mingw=$(sed -n 's/^QV_MINGW_PREFIX:[A-Z]*=//p' "$framework/CMakeCache.txt")
# The second product is a release, made as the README's recipe says: one configure, one build,
# with the maker's archives (its stand-ins, made first, stand for them), links, licence saved
# with Windows line ends, key and password, and a time stamp from an authority on 127.0.0.1.
cmake -S "$src" -B "$work/archives" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQV_MINGW_PREFIX="$mingw" \
      -DQV_FRAMEWORK_FROM="$framework" -DQV_BUILD_TESTS=OFF -DQV_SMALL_PAYLOADS=ON \
      -DQV_PRODUCT_NAME="Ösel_Verb" -DQV_FORMATS="VST3;CLAP" >"$work/configure.log" 2>&1 \
    && cmake --build "$work/archives" --target qv_tools >"$work/build.log" 2>&1 \
    || { tail -30 "$work/configure.log" "$work/build.log"; fail "the second product's archives could not be made"; finish; }
mkdir -p "$work/osel_archives"
cp "$work/archives/payloads/vst3.zip" "$work/archives/payloads/clap.zip" "$work/osel_archives/"
start_timestamp_authority "$src"
printf 'Lizenzvertrag f\303\274r \303\226sel Verb.\r\n\r\nEnde.\r\n' >"$work/licence.txt"
release=(-DQV_RELEASE=ON -DQV_PAYLOAD_DIR="$work/osel_archives" -DQV_PRODUCT_PAGE_URL=https://maker.test/osel-verb
         -DQV_MANUAL_URL=https://maker.test/osel-verb.pdf -DQV_LICENCE_FILE="$work/licence.txt"
         -DQV_SUPPORT_EMAIL=help@maker.test -DQV_COMMUNITY_URL=https://chat.maker.test/join
         -DQV_INSTALLER_URL=https://downloads.maker.test/%C3%96sel-Verb-3.0.14-setup.exe
         -DQV_SIGN_TIMESTAMP_URL="$timestamp_url")
QV_SIGN_PASSWORD=$password cmake -S "$src" -B "$work/second" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQV_MINGW_PREFIX="$mingw" \
      -DQV_FRAMEWORK_FROM="$framework" -DQV_BUILD_TESTS=OFF -DQV_SIGN_PKCS12="$work/maker.p12" \
      -DQV_PRODUCT_NAME="Ösel_Verb" -DQV_FORMATS="VST3;CLAP" "${release[@]}" >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log"; fail "the second product's release does not configure"; finish; }
QV_SIGN_PASSWORD=$password cmake --build "$work/second" --target qv_installer >"$work/build.log" 2>&1 \
    || { tail -30 "$work/build.log"; fail "the second product's release does not build"; finish; }
second="$work/second/app/qv_installer.exe"
for signed in "$second" "$(lean_copy_of "$second")"; do
    osslsigncode verify -in "$signed" -CAfile "$work/maker.pem" -TSA-CAfile "$work/tsa.pem" >"$work/verify.txt" 2>&1 \
        || fail "$(basename "$signed") does not verify: $(tail -5 "$work/verify.txt")"
done
grep -q "Timestamp Server Signature verification: ok" "$work/verify.txt" || fail "the release's lean copy has no time stamp"
osslsigncode verify -in "$second" -CAfile "$work/maker.pem" -TSA-CAfile "$work/tsa.pem" 2>&1 | grep -q "Timestamp Server Signature verification: ok" \
    || fail "the release has no time stamp"
setup="$work/second/app/release/Ösel-Verb-3.0.14-setup.exe"
cmp -s "$setup" "$second" || fail "the release folder's setup file is not the signed executable"
(cd "$work/second/app/release" && sha256sum -c --quiet SHA256SUMS) || fail "the release's SHA256SUMS does not check"
[ "$(find "$work/second/app/release/manifests/q/Quorvane" -path '*/3.0.14/*.yaml' | wc -l)" = 3 ] \
    || fail "the release's manifests are not where the community repository keeps them: $(find "$work/second/app/release")"
[ "$(WINEDEBUG=-all wine "$second" --licence 2>/dev/null | tr -d "\r" | head -n 1)" = "Lizenzvertrag für Ösel Verb." ] \
    || fail "the licence saved with Windows line ends is not shown as it was written: $(WINEDEBUG=-all wine "$second" --licence 2>/dev/null | head -n 1 | od -c | head -3)"

# Each product's entry key, as its own manifest gives it.
code_of() { sed -n "s/^ *ProductCode: '\(.*\)'$/\1/p" "$(dirname "$1")"/winget/*.installer.yaml | head -n 1; }
first_key=$(code_of "$first") second_key=$(code_of "$second")
[ "$second_key" = "Quorvane $second_name" ] || fail "the second product's ProductCode is \"$second_key\""
entry() { echo 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\'"$1"; }
value() {       # value KEY NAME: read again when it comes back empty, as a loaded Wine may answer
    local found=
    for _ in 1 2 3 4 5; do
        found=$(wine reg query "$(entry "$1")" /v "$2" 2>/dev/null | from_console | sed -n "s/^ *$2 *REG_[A-Z_]* *//p")
        [ -n "$found" ] && break
        sleep 1
    done
    echo "$found"
}
listed() { [ "$(value "$1" DisplayName)" = "$2" ]; }
both_listed() {
    listed "$first_key" "$product" || fail "$1: $product is not listed under \"$first_key\""
    listed "$second_key" "$second_name" || fail "$1: $second_name is not listed under \"$second_key\""
    wine uninstaller --list 2>/dev/null | from_console | grep -qF "Quorvane $second_name|||$second_name" || fail "$1: wine uninstaller --list lacks $second_name"
}
quiet_uninstall() {     # quiet_uninstall KEY: its own string, run by cmd as a deployment tool runs it
    # (cmd reads a batch file in the console's code page too.)
    printf '%s\r\nexit /b %%errorlevel%%\r\n' "$(value "$1" QuietUninstallString)" | iconv -f UTF-8 -t CP437 >"$work/uninstall.cmd"
    wine cmd /c "$(windows_path "$work/uninstall.cmd")" >/dev/null 2>&1 || fail "the quiet uninstall of $1 failed"
}
intact() {      # intact INSTALLER: every format it carries installed and whole
    local code=0
    wine "$1" --verify >"$work/verify" 2>&1 || code=$?
    [ "$code" = 0 ] || fail "$(basename "$(dirname "$(dirname "$1")")") --verify: $(tr -d '\r' <"$work/verify")"
}
common="$WINEPREFIX/drive_c/Program Files/Common Files"

# The second first, then this build's.
qv 0 wine "$second" --install all
qv 0 wine "$first" --install all
both_listed "installed one after the other"
cmp -s "$common/Quorvane/$second_name/qv_installer.exe" "$(lean_copy_of "$second")" \
    || fail "$second_name's kept copy is not its signed lean copy"
intact "$first"
intact "$second"

# Removing one leaves the other listed, installed and whole.
quiet_uninstall "$second_key"
listed "$second_key" "$second_name" && fail "$second_name is still listed after its quiet uninstall"
[ ! -e "$common/VST3/$second_name.vst3" ] && [ ! -e "$common/CLAP/$second_name.clap" ] || fail "its quiet uninstall left $second_name's bundles"
listed "$first_key" "$product" || fail "removing $second_name took $product's entry"
intact "$first"

# Both at once: the machine-wide lock takes them one after the other.
status_a=0 status_b=0
wine "$second" --install all >"$work/a" 2>&1 & a=$!
wine "$first" --install all >"$work/b" 2>&1 & b=$!
wait $a || status_a=$?
wait $b || status_b=$?
[ "$status_a" = 0 ] && [ "$status_b" = 0 ] || fail "installed at once: $status_a, $status_b: $(cat "$work/a" "$work/b")"
both_listed "installed at once"

# And the other way round: this build's removed, the second stays.
quiet_uninstall "$first_key"
listed "$first_key" "$product" && fail "$product is still listed after its quiet uninstall"
listed "$second_key" "$second_name" || fail "removing $product took $second_name's entry"
intact "$second"
finish
