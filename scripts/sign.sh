#!/usr/bin/env bash
# Signs a Windows executable in place with Authenticode (SHA-256): the whole file, with the
# product's name and page in the signature's description. The key is one of
#   --pkcs12 FILE                                  a PKCS#12 file
#   --cert FILE --key FILE                         a certificate (chain) and a key file
#   --cert FILE --key pkcs11:URI --pkcs11-module M a key in a token or HSM, through PKCS#11
#   --command COMMAND                              the maker's own signing tool, run as
#                                                  COMMAND FILE, which must sign FILE in place
# usage: sign.sh (key as above) --name TEXT --url URL [--timestamp URL] EXE
# A password or PIN is read from the environment variable QV_SIGN_PASSWORD when it is set, and
# reaches osslsigncode through a pipe, never on a command line; unset, the key has none.
# Whatever fails, the executable is left as it was.
set -euo pipefail

pkcs12= cert= key= module= command= name= url= timestamp=
while [ $# -gt 1 ]; do
    case "$1" in
        --pkcs12) pkcs12=$2 ;;
        --cert) cert=$2 ;;
        --key) key=$2 ;;
        --pkcs11-module) module=$2 ;;
        --command) command=$2 ;;
        --name) name=$2 ;;
        --url) url=$2 ;;
        --timestamp) timestamp=$2 ;;
        *) echo "sign.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
exe=${1:?usage: sign.sh (--pkcs12 FILE | --cert FILE --key FILE|pkcs11:URI [--pkcs11-module MODULE] | --command COMMAND) --name TEXT --url URL [--timestamp URL] EXE}

if [ -n "$command" ]; then
    credentials=()
elif [ -n "$pkcs12" ]; then
    credentials=(-pkcs12 "$pkcs12")
elif [ -n "$cert" ] && [[ "$key" == pkcs11:* ]]; then
    [ -n "$module" ] || { echo "sign.sh: a pkcs11: key needs --pkcs11-module" >&2; exit 2; }
    engine="$(openssl version -e | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')/pkcs11.so"
    [ -f "$engine" ] || { echo "sign.sh: no PKCS#11 engine for OpenSSL at $engine (Debian: libengine-pkcs11-openssl)" >&2; exit 2; }
    credentials=(-pkcs11engine "$engine" -pkcs11module "$module" -certs "$cert" -key "$key")
elif [ -n "$cert" ] && [ -n "$key" ]; then
    credentials=(-certs "$cert" -key "$key")
else
    echo "sign.sh: give --pkcs12, --cert and --key, or --command" >&2
    exit 2
fi

# Signed beside the executable, then moved over it.
signed="$exe.signing"
rm -f "$signed" "$signed.log"
trap 'rm -f "$signed" "$signed.log"' EXIT
# Nothing unsigned is left where the signed file goes: the build makes it anew next time.
failed() {
    cat "$signed.log" >&2
    echo "sign.sh: could not sign $exe: $1; it was removed" >&2
    rm -f "$exe"
    exit 1
}

if [ -n "$command" ]; then
    cp "$exe" "$signed"
    # The command is the maker's, as written in the build's settings: a program and its options.
    eval "$command \"\$signed\"" >"$signed.log" 2>&1 || failed "the signing command failed"
    osslsigncode extract-signature -in "$signed" -out "$signed.signature" >>"$signed.log" 2>&1 \
        || { rm -f "$signed.signature"; failed "the signing command left it without a signature"; }
    rm -f "$signed.signature"
else
    [ -n "$timestamp" ] && credentials+=(-ts "$timestamp")
    sign() { osslsigncode sign "${credentials[@]}" "$@" -h sha256 -n "$name" -i "$url" -in "$exe" -out "$signed" >"$signed.log" 2>&1; }
    if [ -n "${QV_SIGN_PASSWORD+set}" ]; then
        printf '%s' "$QV_SIGN_PASSWORD" | sign -readpass - || failed "osslsigncode failed"
    else
        sign </dev/null || failed "osslsigncode failed"
    fi
fi
mv -f "$signed" "$exe"
