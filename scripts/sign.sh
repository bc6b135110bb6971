#!/usr/bin/env bash
# Signs a Windows executable in place with Authenticode (SHA-256) through osslsigncode: the whole
# file, with the product's name and page in the signature's description.
# usage: sign.sh (--pkcs12 FILE | --cert FILE --key FILE) --name TEXT --url URL [--timestamp URL] EXE
# The key's password, if it has one, comes from the environment variable QV_SIGN_PASSWORD and
# reaches osslsigncode through a pipe, never on a command line.
set -euo pipefail

pkcs12= cert= key= name= url= timestamp=
while [ $# -gt 1 ]; do
    case "$1" in
        --pkcs12) pkcs12=$2 ;;
        --cert) cert=$2 ;;
        --key) key=$2 ;;
        --name) name=$2 ;;
        --url) url=$2 ;;
        --timestamp) timestamp=$2 ;;
        *) echo "sign.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
exe=${1:?usage: sign.sh (--pkcs12 FILE | --cert FILE --key FILE) --name TEXT --url URL [--timestamp URL] EXE}

if [ -n "$pkcs12" ]; then
    credentials=(-pkcs12 "$pkcs12")
elif [ -n "$cert" ] && [ -n "$key" ]; then
    credentials=(-certs "$cert" -key "$key")
else
    echo "sign.sh: give --pkcs12, or --cert and --key" >&2
    exit 2
fi
[ -n "$timestamp" ] && credentials+=(-ts "$timestamp")

# Signed beside the executable, then moved over it: a failed signing leaves it as it was.
signed="$exe.signing"
rm -f "$signed"
if ! osslsigncode sign "${credentials[@]}" -readpass <(printf '%s' "${QV_SIGN_PASSWORD-}") -h sha256 \
        -n "$name" -i "$url" -in "$exe" -out "$signed" >"$signed.log" 2>&1; then
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    echo "sign.sh: could not sign $exe" >&2
    exit 1
fi
rm -f "$signed.log"
mv -f "$signed" "$exe"
