#!/usr/bin/env bash
# A plug-in maker's own settings, tried as a maker would: settings the build cannot carry are
# refused when configuring, with a message; stand-ins and placeholder links are warned about,
# and refused for a release; and a product whose name has an underscore and a letter beyond
# ASCII builds, installs and reports its bundles under its displayed name.
# usage: maker_build.sh SOURCE_DIR FRAMEWORK_BUILD_DIR
# (the framework is taken ready-made from FRAMEWORK_BUILD_DIR, a native build of the same sources)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
src=$1 framework=$2
fresh_prefix
export TMPDIR="$work" HOME="$work/home"
unset DISPLAY
mkdir -p "$HOME" "$work/payloads"

# A folder that holds the three archives, for settings that need one (only configured here).
touch "$work/payloads/vst3.zip" "$work/payloads/clap.zip" "$work/payloads/aax.zip"
real_links=(-DQV_PRODUCT_PAGE_URL=https://shop.maker.test/nimbra -DQV_MANUAL_URL=https://maker.test/manual.pdf)

configure() {   # configure BUILD_DIR CMAKE_ARGUMENTS...: output in $work/log
    local dir=$1; shift
    cmake -S "$src" -B "$work/$dir" -G Ninja -DQV_BUILD_TESTS=OFF -DQV_SMALL_PAYLOADS=ON -DQV_FRAMEWORK_FROM="$framework" \
          "$@" >"$work/log" 2>&1
}

refused() {     # refused MESSAGE CMAKE_ARGUMENTS...
    local message=$1; shift
    rm -rf "$work/refused"
    if configure refused "$@"; then
        fail "configured with $*"
    elif ! tr '\n' ' ' <"$work/log" | tr -s ' ' | grep -qF -- "$message"; then
        fail "$* was refused without saying \"$message\": $(grep -A3 'CMake Error' "$work/log")"
    fi
}

refused 'QV_PRODUCT_NAME "Nimbra;3" holds ";"'          -DQV_PRODUCT_NAME="Nimbra;3"
refused 'QV_PRODUCT_NAME "Nimbra=3" holds "="'          -DQV_PRODUCT_NAME="Nimbra=3"
refused 'holds a control character'                    -DQV_PRODUCT_NAME="$(printf 'Nimbra\t3')"
refused 'QV_PRODUCT_NAME "Nimbra/3" holds "/"'          -DQV_PRODUCT_NAME="Nimbra/3"
refused 'starts or ends with a dot or a space'          -DQV_PRODUCT_NAME="Nimbra 3."
refused 'QV_PRODUCT_NAME is empty'                      -DQV_PRODUCT_NAME=
refused 'QV_PRODUCT_VERSION "3.1 beta" is not a dotted version' -DQV_PRODUCT_VERSION="3.1 beta"
refused 'QV_PRODUCT_VERSION "3"1" holds """'            -DQV_PRODUCT_VERSION='3"1' -DQV_PAYLOAD_DIR="$work/payloads"
refused 'QV_RELEASE is on but QV_PAYLOAD_DIR is empty'  -DQV_RELEASE=ON "${real_links[@]}"
refused 'QV_RELEASE is on but QV_MANUAL_URL is still the placeholder' \
        -DQV_RELEASE=ON -DQV_PAYLOAD_DIR="$work/payloads" -DQV_PRODUCT_PAGE_URL=https://shop.maker.test/nimbra

# The product's own archives and links: no warning, and a version that is only text is fine.
configure own -DQV_PAYLOAD_DIR="$work/payloads" -DQV_PRODUCT_VERSION="3.1 beta" "${real_links[@]}" -DQV_RELEASE=ON \
    || fail "the product's own settings were refused: $(grep -A3 'CMake Error' "$work/log")"
! grep -q "CMake Warning" "$work/log" || fail "the product's own settings were warned about: $(grep -A3 'CMake Warning' "$work/log")"

# Stand-ins and placeholders: one warning each. The name has an underscore and a non-ASCII letter.
configure utf8 -DQV_PRODUCT_NAME="Nimbrä_3" || fail "the name Nimbrä_3 was refused: $(cat "$work/log")"
for warned in "QV_PAYLOAD_DIR is empty" "QV_PRODUCT_PAGE_URL is the placeholder" "QV_MANUAL_URL is the placeholder"; do
    [ "$(tr '\n' ' ' <"$work/log" | tr -s ' ' | grep -oF "$warned" | wc -l)" = 1 ] || fail "no single warning \"$warned\""
done

cmake --build "$work/utf8" --target qv_installer >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; fail "Nimbrä_3 does not build"; }
python3 - "$work/utf8/payloads" <<'PY' || fail "the stand-in archives do not carry the displayed name in UTF-8"
import sys, zipfile
for archive, top in (('vst3.zip', 'Nimbrä 3.vst3'), ('clap.zip', 'Nimbrä 3.clap'), ('aax.zip', 'Nimbrä 3.aaxplugin')):
    with zipfile.ZipFile(sys.argv[1] + '/' + archive) as z:
        for info in z.infolist():
            assert info.flag_bits & 0x800, (archive, info.filename, 'no UTF-8 flag')
            assert info.filename.replace('\\', '/').split('/')[0] == top, (archive, info.filename)
PY

program="$work/utf8/app/qv_installer"
common="$WINEPREFIX/drive_c/Program Files/Common Files"
"$program" --install all >"$work/out" 2>&1 || fail "Nimbrä 3 --install all: $(cat "$work/out")"
for bundle in "VST3/Nimbrä 3.vst3/Contents/x86_64-win/Nimbrä 3.vst3" "CLAP/Nimbrä 3.clap" \
              "Avid/Audio/Plug-Ins/Nimbrä 3.aaxplugin/Contents/x64/Nimbrä 3.aaxplugin"; do
    [ -f "$common/$bundle" ] || fail "no $bundle after installing: $(ls -R "$common" | head -20)"
done
"$program" --status --json >"$work/out" 2>&1 || fail "Nimbrä 3 --status --json failed"
jq -e 'all(.installed) and (.[1].path | endswith("/Nimbrä 3.clap")) and .[1].version == "3.0.14.0"' "$work/out" >/dev/null \
    || fail "Nimbrä 3 --status --json: $(cat "$work/out")"
# Read whole first: grep stopping at the first match would leave the program writing to a closed pipe.
grep -q "^Installs Nimbrä 3 3.0.14 " <<<"$("$program" --help)" || fail "the help does not name Nimbrä 3"

finish
