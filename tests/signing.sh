#!/usr/bin/env bash
# Signing with a throwaway certificate made here: the build's signing step on the built
# executable, osslsigncode's verification against that certificate, the signed file still
# running under Wine and still showing its resources, one changed byte of an embedded archive
# breaking the signature, the release sums, the configure messages, and the archive check's
# report on signed and unsigned modules.
# usage: signing.sh EXE PAYLOAD_DIR PRODUCT_NAME PRODUCT_PAGE_URL SOURCE_DIR TOOLS_DIR MINGW_PREFIX INSTALLER_VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exe=$1 payloads=$2 product=$3 page=$4 src=$5 tools=$6 mingw_prefix=$7 installer_version=$8
fresh_prefix
unset DISPLAY

# A self-signed code-signing certificate, its key under a password, and both in PKCS#12.
password='not a real secret'
openssl req -x509 -newkey rsa:2048 -days 2 -subj "/CN=Quorvane Test Signing" -addext extendedKeyUsage=codeSigning \
    -keyout "$work/key.pem" -out "$work/cert.pem" -passout pass:"$password" 2>/dev/null
openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passin pass:"$password" \
    -out "$work/test.p12" -passout pass:"$password"

sign() { QV_SIGN_PASSWORD=$password "$src/scripts/sign.sh" "$@" --name "$product" --url "$page" "$work/signed.exe"; }
verify() { osslsigncode verify -in "$1" -CAfile "$work/cert.pem" >"$work/verify.txt" 2>&1; }

# A wrong password signs nothing and leaves the file as it was.
cp "$exe" "$work/signed.exe"
if QV_SIGN_PASSWORD=wrong "$src/scripts/sign.sh" --pkcs12 "$work/test.p12" --name "$product" --url "$page" \
        "$work/signed.exe" 2>/dev/null; then
    fail "signing with a wrong password succeeded"
fi
cmp -s "$exe" "$work/signed.exe" || fail "a failed signing changed the executable"

# Certificate and key files, then PKCS#12: each verifies against the certificate.
sign --cert "$work/cert.pem" --key "$work/key.pem" || fail "signing with certificate and key files failed"
verify "$work/signed.exe" || fail "a file signed with certificate and key files does not verify: $(tail -5 "$work/verify.txt")"
cp "$exe" "$work/signed.exe"
sign --pkcs12 "$work/test.p12" || fail "signing with a PKCS#12 file failed"
verify "$work/signed.exe" || fail "the signed executable does not verify: $(tail -5 "$work/verify.txt")"
# osslsigncode's report spaces its fields differently from one version to the next.
for expected in "Signature verification: ok" "Text description: $product" "URL description: $page" \
                "Message digest algorithm: SHA256"; do
    tr -s ' \t' ' ' <"$work/verify.txt" | sed 's/ *: */: /' | grep -qF "$expected" \
        || fail "the verification does not say \"$expected\""
done
grep -q "$password" "$work/verify.txt" && fail "the password shows in the verification"

# Still the same program: it runs, and its resources are all there.
wineboot --init >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
code=0
wine "$work/signed.exe" --status >"$work/status.txt" 2>&1 || code=$?
[ "$code" = 0 ] && [ "$(grep -c "not installed" "$work/status.txt")" = 3 ] \
    || fail "the signed executable does not run: exit $code, $(cat "$work/status.txt")"
"$src/tests/exe_resources.sh" "$work/signed.exe" "$installer_version" >"$work/resources.txt" 2>&1 \
    || fail "the signed executable's resources: $(grep FAIL "$work/resources.txt")"

# One byte changed in the middle of the embedded VST3 archive breaks the signature.
python3 - "$work/signed.exe" "$payloads/vst3.zip" <<'PY' || fail "the VST3 archive is not in the executable"
import sys
exe, archive = sys.argv[1], sys.argv[2]
data = bytearray(open(exe, 'rb').read())
zip_bytes = open(archive, 'rb').read()
at = data.find(zip_bytes[:4096])
assert at >= 0
data[at + len(zip_bytes) // 2] ^= 0x01
open(exe, 'wb').write(data)
PY
verify "$work/signed.exe" && fail "a changed byte in an embedded archive still verifies"

# The release sums beside the built executable.
(cd "$(dirname "$exe")" && sha256sum -c --quiet "$(basename "$exe").sha256") || fail "the release sum does not match"

# Configure messages: unsigned once, a release refused without a certificate or with a missing one.
configure() {
    rm -rf "$work/build"
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
          -DQV_MINGW_PREFIX="$mingw_prefix" -DQV_BUILD_TESTS=OFF -DQV_SMALL_PAYLOADS=ON "$@" >"$work/configure.txt" 2>&1
}
configure || fail "an unsigned build does not configure: $(tail -5 "$work/configure.txt")"
[ "$(grep -c "qv_installer.exe will not be signed" "$work/configure.txt")" = 1 ] || fail "no single message for an unsigned build"
release=(-DQV_RELEASE=ON -DQV_PAYLOAD_DIR="$payloads" -DQV_PRODUCT_PAGE_URL=https://maker.test/p -DQV_MANUAL_URL=https://maker.test/m)
configure "${release[@]}" && fail "an unsigned release configured"
grep -q "QV_RELEASE is on but no signing certificate is set" "$work/configure.txt" || fail "an unsigned release was refused without saying why"
configure "${release[@]}" -DQV_SIGN_PKCS12="$work/missing.p12" && fail "a missing certificate configured"
grep -q "QV_SIGN_PKCS12 names .*missing.p12, which does not exist" "$work/configure.txt" || fail "a missing certificate was not named"
configure "${release[@]}" -DQV_SIGN_PKCS12="$work/test.p12" || fail "a signed release does not configure: $(tail -5 "$work/configure.txt")"
grep -q "$password" "$work/build/CMakeCache.txt" && fail "the password is in the cache"

# The archive check tells signed modules from unsigned ones.
python3 - "$payloads/clap.zip" "$work/module.dll" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    open(sys.argv[2], 'wb').write(z.read(z.infolist()[0]))
PY
"$tools/qv_payload_check" "$payloads/clap.zip" "$product.clap" | grep -q "module $product.clap is not signed" \
    || fail "the archive check does not report the unsigned stand-in"
osslsigncode sign -pkcs12 "$work/test.p12" -pass "$password" -h sha256 -in "$work/module.dll" -out "$work/signed.dll" >/dev/null
"$tools/qv_zip_pack" "$work/clap.zip" 2026-11-20T14:32:10 "$product.clap=$work/signed.dll"
"$tools/qv_payload_check" "$work/clap.zip" "$product.clap" | grep -q "module $product.clap carries an Authenticode signature" \
    || fail "the archive check does not report a signed module"

finish
