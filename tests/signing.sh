#!/usr/bin/env bash
# Signing with every kind of key a maker has today, each made here: key files with and without a
# password, PKCS#12 with and without one, a key inside a SoftHSM2 token reached through PKCS#11,
# and a signing command of the maker's own; a real time stamp from a time-stamp authority on
# 127.0.0.1. Each signed file verifies against its certificate, names the product, still runs
# under Wine, and breaks with one changed byte; a wrong password or PIN, or a command that signs
# nothing, leaves no executable where the signed one goes. Then the release sums, the configure messages, and the
# archive check's report on signed and unsigned modules.
# usage: signing.sh EXE PAYLOAD_DIR PRODUCT_NAME PRODUCT_PAGE_URL SOURCE_DIR TOOLS_DIR MINGW_PREFIX INSTALLER_VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exe=$1 payloads=$2 product=$3 page=$4 src=$5 tools=$6 mingw_prefix=$7 installer_version=$8
fresh_prefix wine
unset DISPLAY

# Self-signed code-signing certificates: one whose key has a password, one whose key has none.
password='not a real secret'
certificate() {     # certificate NAME [openssl req options...]
    local name=$1; shift
    openssl req -x509 -newkey rsa:2048 -days 2 -subj "/CN=Quorvane Test $name" -addext extendedKeyUsage=codeSigning \
        -keyout "$work/$name.key" -out "$work/$name.pem" "$@" 2>/dev/null
}
certificate locked -passout pass:"$password"
certificate plain -nodes
openssl pkcs12 -export -in "$work/locked.pem" -inkey "$work/locked.key" -passin pass:"$password" \
    -out "$work/locked.p12" -passout pass:"$password"
openssl pkcs12 -export -in "$work/plain.pem" -inkey "$work/plain.key" -out "$work/plain.p12" -passout pass:

# A throwaway SoftHSM2 token with a key generated inside it, and a certificate for that key.
pin=4711
module=/usr/lib/softhsm/libsofthsm2.so
export SOFTHSM2_CONF="$work/softhsm2.conf"
mkdir -p "$work/tokens"
echo "directories.tokendir = $work/tokens" >"$SOFTHSM2_CONF"
softhsm2-util --init-token --free --label qvtest --pin "$pin" --so-pin 1234 >/dev/null
pkcs11-tool --module "$module" --login --pin "$pin" --keypairgen --key-type rsa:2048 --id 01 --label qvkey >/dev/null 2>&1
token_key="pkcs11:token=qvtest;object=qvkey;type=private"
PKCS11_MODULE_PATH=$module openssl req -new -x509 -engine pkcs11 -keyform engine -key "$token_key;pin-value=$pin" -days 2 \
    -subj "/CN=Quorvane Test Token" -addext extendedKeyUsage=codeSigning -out "$work/token.pem" >/dev/null 2>&1 \
    || fail "no certificate for the token's key"

# The maker's own signing tool: here a script around osslsigncode with the plain key.
cat >"$work/sign-with-our-tool.sh" <<TOOL
#!/bin/sh
osslsigncode sign -certs '$work/plain.pem' -key '$work/plain.key' -h sha256 -n '$product' -i '$page' -in "\$1" -out "\$1.out" \
    && mv "\$1.out" "\$1"
TOOL
chmod +x "$work/sign-with-our-tool.sh"

start_timestamp_authority "$src"

# The signing tool as every user of the machine sees it run: its command line, recorded.
seen="$work/seen"
mkdir -p "$seen"
cat >"$seen/osslsigncode" <<SH
#!/bin/sh
printf '%s\n' "\$*" >>"$seen/command_lines"
exec "$(command -v osslsigncode)" "\$@"
SH
chmod +x "$seen/osslsigncode"

# sign PASSWORD ARGUMENTS...: signs a fresh copy as $work/signed.exe ("-": no password set).
sign() {
    local secret=$1; shift
    cp "$exe" "$work/signed.exe"
    if [ "$secret" = - ]; then
        env -u QV_SIGN_PASSWORD PATH="$seen:$PATH" "$src/scripts/sign.sh" "$@" --name "$product" --url "$page" "$work/signed.exe"
    else
        QV_SIGN_PASSWORD=$secret PATH="$seen:$PATH" "$src/scripts/sign.sh" "$@" --name "$product" --url "$page" "$work/signed.exe"
    fi
}
verify() { osslsigncode verify -in "$1" -CAfile "$2" "${@:3}" >"$work/verify.txt" 2>&1; }
said() {    # osslsigncode's report spaces its fields differently from one version to the next
    tr -s ' \t' ' ' <"$work/verify.txt" | sed 's/ *: */: /' | grep -qF "$1"
}

# change_one_byte SIGNED CHANGED: one bit flipped in the middle of the embedded VST3 archive.
change_one_byte() {
    python3 - "$1" "$2" "$payloads/vst3.zip" <<'PY' || fail "the VST3 archive is not in the executable"
import sys
signed, changed, archive = sys.argv[1:4]
data = bytearray(open(signed, 'rb').read())
zip_bytes = open(archive, 'rb').read()
at = data.find(zip_bytes[:4096])
assert at >= 0
data[at + len(zip_bytes) // 2] ^= 0x01
open(changed, 'wb').write(data)
PY
}

# way | password | certificate that verifies it | sign.sh's key options
while IFS='|' read -r way secret ca options; do
    [ -n "$way" ] || continue
    eval "keys=($options)"
    if ! sign "$secret" "${keys[@]}" 2>"$work/sign.err"; then
        fail "$way: signing failed: $(tail -3 "$work/sign.err")"
        continue
    fi
    verify "$work/signed.exe" "$work/$ca" || { fail "$way: does not verify: $(tail -5 "$work/verify.txt")"; continue; }
    for expected in "Signature verification: ok" "Text description: $product" "URL description: $page" \
                    "Message digest algorithm: SHA256"; do
        said "$expected" || fail "$way: the verification does not say \"$expected\""
    done
    grep -qF -- "$password" "$work/verify.txt" && fail "$way: the password shows in the verification"
    [ -s "$seen/command_lines" ] || fail "$way: osslsigncode's command line was not seen"
    grep -qF -- "$password" "$seen/command_lines" && fail "$way: the password was on osslsigncode's command line, where every user sees it"
    rm -f "$seen/command_lines"
    code=0
    wine "$work/signed.exe" --status >"$work/status.txt" 2>&1 || code=$?
    [ "$code" = 0 ] && [ "$(grep -c "not installed" "$work/status.txt")" = 3 ] \
        || fail "$way: the signed executable does not run: exit $code, $(cat "$work/status.txt")"
    change_one_byte "$work/signed.exe" "$work/changed.exe"
    verify "$work/changed.exe" "$work/$ca" && fail "$way: still verifies with one byte of its VST3 archive changed"
done <<WAYS
key files with a password|$password|locked.pem|--cert "$work/locked.pem" --key "$work/locked.key"
key files without a password|-|plain.pem|--cert "$work/plain.pem" --key "$work/plain.key"
PKCS#12 with a password|$password|locked.pem|--pkcs12 "$work/locked.p12"
PKCS#12 without a password|-|plain.pem|--pkcs12 "$work/plain.p12"
a key in a token, through PKCS#11|$pin|token.pem|--cert "$work/token.pem" --key "$token_key" --pkcs11-module "$module"
the maker's signing command|-|plain.pem|--command "$work/sign-with-our-tool.sh"
WAYS

# A wrong password or PIN, or a command that signs nothing: nothing signed, and no unsigned
# executable left where the signed one goes.
while IFS='|' read -r way secret options; do
    [ -n "$way" ] || continue
    eval "keys=($options)"
    sign "$secret" "${keys[@]}" 2>/dev/null && fail "$way: signing succeeded"
    [ ! -e "$work/signed.exe" ] || fail "$way: an unsigned executable was left where the signed one goes"
    [ ! -e "$work/signed.exe.signing" ] || fail "$way: a half-signed copy was left"
done <<REFUSED
a wrong password|wrong|--pkcs12 "$work/locked.p12"
a wrong PIN|9999|--cert "$work/token.pem" --key "$token_key" --pkcs11-module "$module"
a command that signs nothing|-|--command true
REFUSED

# A real time stamp, from the authority on 127.0.0.1, on a signature made in the token.
sign "$pin" --cert "$work/token.pem" --key "$token_key" --pkcs11-module "$module" --timestamp "$timestamp_url" 2>"$work/sign.err" \
    || fail "signing with a time stamp failed: $(tail -3 "$work/sign.err")"
verify "$work/signed.exe" "$work/token.pem" -TSA-CAfile "$work/tsa.pem" || fail "the time-stamped file does not verify"
said "Timestamp Server Signature verification: ok" || fail "the time stamp does not verify: $(cat "$work/verify.txt")"
said "Timestamp time: $(date -u +%b)" || fail "the verification gives no time stamp time: $(grep -i time "$work/verify.txt")"

# Still the same program: its resources are all there.
"$src/tests/exe_resources.sh" "$work/signed.exe" "$installer_version" >"$work/resources.txt" 2>&1 \
    || fail "the signed executable's resources: $(grep FAIL "$work/resources.txt")"

# The release sums beside the built executable.
(cd "$(dirname "$exe")" && sha256sum -c --quiet "$(basename "$exe").sha256") || fail "the release sum does not match"

# Configure messages: unsigned once, a release refused without a certificate or with a missing one.
configure() {
    rm -rf "$work/build"
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
          -DQV_MINGW_PREFIX="$mingw_prefix" -DQV_BUILD_TESTS=OFF -DQV_SMALL_PAYLOADS=ON "$@" >"$work/configure.txt" 2>&1
}
# CMake wraps a long message, as a long temporary path makes it, over several lines.
configure_said() { tr '\n' ' ' <"$work/configure.txt" | tr -s ' ' | grep -q -- "$1"; }
configure || fail "an unsigned build does not configure: $(tail -5 "$work/configure.txt")"
[ "$(grep -c "qv_installer.exe will not be signed" "$work/configure.txt")" = 1 ] || fail "no single message for an unsigned build"
printf 'The maker\x27s licence.\n' >"$work/licence.txt"
release=(-DQV_RELEASE=ON -DQV_PAYLOAD_DIR="$payloads" -DQV_PRODUCT_PAGE_URL=https://maker.test/p -DQV_MANUAL_URL=https://maker.test/m
         -DQV_LICENCE_FILE="$work/licence.txt" -DQV_SUPPORT_EMAIL=help@maker.test -DQV_COMMUNITY_URL=https://chat.maker.test/join
         -DQV_INSTALLER_URL=https://maker.test/downloads/qv_installer.exe)
configure "${release[@]}" && fail "an unsigned release configured"
configure_said "QV_RELEASE is on but no signing certificate is set" || fail "an unsigned release was refused without saying why"
# The winget manifest's download is the maker's own, too.
configure "${release[@]}" -DQV_SIGN_PKCS12="$work/locked.p12" -DQV_INSTALLER_URL=https://files.quorvane.example/qv_installer.exe \
    && fail "a release with the placeholder installer address configured"
configure_said "QV_RELEASE is on but QV_INSTALLER_URL is still the placeholder" || fail "the placeholder installer address was not named"
configure "${release[@]}" -DQV_SIGN_PKCS12="$work/missing.p12" && fail "a missing certificate configured"
configure_said "QV_SIGN_PKCS12 names .*missing.p12, which does not exist" || fail "a missing certificate was not named"
# The key is tried when configuring: a wrong or missing password, a key file that opens with none
# of them, or a signing command that is not there is named before anything compiles.
with_stamp=(-DQV_SIGN_TIMESTAMP_URL=http://127.0.0.1:1/tsa)
while IFS='|' read -r way secret said options; do
    eval "settings=($options)"
    if [ "$secret" = - ]; then
        (unset QV_SIGN_PASSWORD; configure "${release[@]}" "${with_stamp[@]}" "${settings[@]}") && fail "$way: configured"
    else
        QV_SIGN_PASSWORD=$secret configure "${release[@]}" "${with_stamp[@]}" "${settings[@]}" && fail "$way: configured"
    fi
    configure_said "$said" || fail "$way: not named: $(grep -A2 'CMake Error' "$work/configure.txt" | head -6)"
    [ -z "$(find "$work/build" -name '*.obj' 2>/dev/null | head -1)" ] || fail "$way: something was compiled"
    [ ! -e "$work/build/build.ninja" ] || fail "$way: a build was generated"
done <<TRIED
a wrong PKCS#12 password|wrong|QV_SIGN_PKCS12 ".*locked.p12" cannot be opened with the password in the environment variable QV_SIGN_PASSWORD|-DQV_SIGN_PKCS12="$work/locked.p12"
no PKCS#12 password|-|QV_SIGN_PKCS12 ".*locked.p12" cannot be opened with no password|-DQV_SIGN_PKCS12="$work/locked.p12"
a wrong key file password|wrong|QV_SIGN_KEY ".*locked.key" is no key that opens|-DQV_SIGN_CERT="$work/locked.pem" -DQV_SIGN_KEY="$work/locked.key"
a certificate for a key|wrong|QV_SIGN_KEY ".*plain.pem" is no key that opens|-DQV_SIGN_CERT="$work/plain.pem" -DQV_SIGN_KEY="$work/plain.pem"
a wrong token PIN|9999|QV_SIGN_KEY "pkcs11:.*" cannot be reached through .* with the PIN in the environment variable QV_SIGN_PASSWORD|-DQV_SIGN_CERT="$work/token.pem" -DQV_SIGN_KEY="$token_key" -DQV_SIGN_PKCS11_MODULE="$module"
a missing signing command|-|QV_SIGN_COMMAND "no-such-signer --now" runs no-such-signer, which is no program here|-DQV_SIGN_COMMAND="no-such-signer --now"
TRIED
# A release has a time stamp, or says it has none.
QV_SIGN_PASSWORD=$password configure "${release[@]}" -DQV_SIGN_PKCS12="$work/locked.p12" && fail "a release without a time stamp configured"
configure_said "QV_RELEASE is on but QV_SIGN_TIMESTAMP_URL is empty" || fail "a release without a time stamp was not refused for it"
QV_SIGN_PASSWORD=$password configure "${release[@]}" -DQV_SIGN_PKCS12="$work/locked.p12" -DQV_SIGN_TIMESTAMP_URL=none \
    || fail "a release with QV_SIGN_TIMESTAMP_URL=none was refused: $(grep -A2 'CMake Error' "$work/configure.txt")"
configure_said "QV_SIGN_TIMESTAMP_URL is none: the signature has no time stamp" || fail "a release without a time stamp was not warned about"
# An installer address that needs percent-encoding says so.
QV_SIGN_PASSWORD=$password configure "${release[@]}" "${with_stamp[@]}" -DQV_SIGN_PKCS12="$work/locked.p12" \
    "-DQV_INSTALLER_URL=https://maker.test/downloads/Ösel Verb.exe" && fail "an address with a space configured"
configure_said "an https address carries those percent-encoded" || fail "the address's space was not explained"
# A release with nothing set names, in one run, the signing and the address it lacks too.
configure -DQV_RELEASE=ON && fail "a bare release configured"
for said in "QV_RELEASE is on but no signing certificate is set" "QV_RELEASE is on but QV_INSTALLER_URL is still the placeholder" \
            "QV_RELEASE is on but QV_PAYLOAD_DIR is empty"; do
    configure_said "$said" || fail "a bare release: \"$said\" not named in one run"
done
# Every problem at once: one run names each.
configure "${release[@]}" -DQV_SIGN_PKCS12="$work/locked.p12" -DQV_SUPPORT_EMAIL=not-an-address -DQV_PRODUCT_NAME="Nimbra/3" \
    "-DQV_INSTALLER_URL=https://maker.test/a b.exe" && fail "several problems configured"
for said in "QV_PRODUCT_NAME \"Nimbra/3\" holds \"/\"" "QV_SUPPORT_EMAIL \"not-an-address\" is not an e-mail address" \
            "QV_SIGN_PKCS12 \".*locked.p12\" cannot be opened" "QV_RELEASE is on but QV_SIGN_TIMESTAMP_URL is empty" \
            "an https address carries those percent-encoded"; do
    configure_said "$said" || fail "several problems: \"$said\" not named in one run"
done
configure "${release[@]}" -DQV_SIGN_CERT="$work/token.pem" -DQV_SIGN_KEY="$token_key" && fail "a token key without its module configured"
configure_said "QV_SIGN_KEY is a pkcs11: URI: set QV_SIGN_PKCS11_MODULE" || fail "a token key without its module was not explained"
# way | its password or PIN | cache settings
while IFS='|' read -r way secret options; do
    eval "settings=($options)"
    QV_SIGN_PASSWORD=$secret configure "${release[@]}" "${with_stamp[@]}" "${settings[@]}" \
        || fail "a release signed with $way does not configure: $(tail -5 "$work/configure.txt")"
    grep -qF -- "$secret" "$work/build/CMakeCache.txt" "$work/configure.txt" && fail "$way: the password is in the cache or the output"
done <<RELEASES
PKCS#12|$password|-DQV_SIGN_PKCS12="$work/locked.p12"
key files|$password|-DQV_SIGN_CERT="$work/plain.pem" -DQV_SIGN_KEY="$work/plain.key"
a token|$pin|-DQV_SIGN_CERT="$work/token.pem" -DQV_SIGN_KEY="$token_key" -DQV_SIGN_PKCS11_MODULE="$module"
a signing command|$password|-DQV_SIGN_COMMAND="$work/sign-with-our-tool.sh"
RELEASES

# The archive check tells signed modules from unsigned ones.
python3 - "$payloads/clap.zip" "$work/module.dll" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    open(sys.argv[2], 'wb').write(z.read(z.infolist()[0]))
PY
grep -q "module $product.clap is not signed" <<<"$("$tools/qv_payload_check" "$payloads/clap.zip" "$product.clap")" \
    || fail "the archive check does not report the unsigned stand-in"
osslsigncode sign -pkcs12 "$work/plain.p12" -pass "" -h sha256 -in "$work/module.dll" -out "$work/signed.dll" >/dev/null
"$tools/qv_zip_pack" "$work/clap.zip" 2026-11-20T14:32:10 "$product.clap=$work/signed.dll"
grep -q "module $product.clap carries an Authenticode signature" <<<"$("$tools/qv_payload_check" "$work/clap.zip" "$product.clap")" \
    || fail "the archive check does not report a signed module"

finish
