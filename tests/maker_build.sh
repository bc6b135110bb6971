#!/usr/bin/env bash
# A plug-in maker's own settings, tried as a maker would: settings the build cannot carry are
# refused when configuring, with a message; stand-ins and placeholder links are warned about,
# and refused for a release; and a product whose name has an underscore and a letter beyond
# ASCII, shipping VST3 and CLAP but no AAX, builds, installs and reports its bundles under its
# displayed name, and leaves the AAX format to whoever installed it.
# usage: maker_build.sh SOURCE_DIR FRAMEWORK_BUILD_DIR
# (the framework is taken ready-made from FRAMEWORK_BUILD_DIR, a native build of the same sources)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
src=$1 framework=$2
fresh_prefix
export TMPDIR="$work" HOME="$work/home"
unset DISPLAY
mkdir -p "$HOME" "$work/payloads"

# A folder that holds the three archives, for settings that need one (only configured here),
# and one with a two-format product's archives.
touch "$work/payloads/vst3.zip" "$work/payloads/clap.zip" "$work/payloads/aax.zip"
mkdir -p "$work/two_payloads"
touch "$work/two_payloads/vst3.zip" "$work/two_payloads/clap.zip"

# The maker's own licence: letters beyond ASCII, a tab, and one paragraph of thousands of
# characters; and licence files no screen could show as they are.
licence="$work/Lizenz für Nimbrä.txt"
{
    printf 'LIZENZVERTRAG FÜR NIMBRÄ 3 — © 2026 Maker GmbH\n\n'
    printf '1.\tGeltungsbereich. '
    for i in $(seq 1 60); do printf 'Diese Lizenz gilt für jede Kopie der Software, Satz %s. ' "$i"; done
    printf '\n\n2.\tSchluss. Ende des Vertrags.\n'
} >"$licence"
printf 'a licence\r\nwith Windows line ends\r\n' >"$work/crlf.txt"
printf 'a licence\rwith a carriage return alone\n' >"$work/lone_cr.txt"
printf 'a licence with a bell \a in it\n' >"$work/bell.txt"
printf 'Latin-1: f\374r\n' >"$work/latin1.txt"
printf 'an overlong slash: \300\257\n' >"$work/overlong.txt"
: >"$work/empty.txt"
mkdir -p "$work/a folder"

real_links=(-DQV_PRODUCT_PAGE_URL=https://shop.maker.test/nimbra -DQV_MANUAL_URL=https://maker.test/manual.pdf)
own_words=(-DQV_LICENCE_FILE="$licence" -DQV_SUPPORT_EMAIL=help@maker.test -DQV_COMMUNITY_URL=https://chat.maker.test/join)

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
refused 'QV_RELEASE is on but QV_PAYLOAD_DIR is empty'  -DQV_RELEASE=ON "${real_links[@]}" "${own_words[@]}"
refused 'QV_RELEASE is on but QV_MANUAL_URL is still the placeholder' \
        -DQV_RELEASE=ON -DQV_PAYLOAD_DIR="$work/payloads" -DQV_PRODUCT_PAGE_URL=https://shop.maker.test/nimbra "${own_words[@]}"

# The formats a product ships: names from the table, each once, at least one.
refused 'QV_FORMATS is empty: a product ships at least one of VST3, CLAP and AAX' -DQV_FORMATS=
refused 'QV_FORMATS names "LV2", which the format table does not have: it knows VST3, CLAP and AAX' -DQV_FORMATS="VST3;LV2"
refused 'QV_FORMATS names CLAP twice'                   -DQV_FORMATS="CLAP;VST3;clap"
refused 'QV_RELEASE is on but QV_PAYLOAD_DIR is empty: a release carries the product'"'"'s own vst3.zip and clap.zip' \
        -DQV_RELEASE=ON -DQV_FORMATS="CLAP;VST3" "${real_links[@]}" "${own_words[@]}"

# The maker's words: each setting checked, each placeholder refused for a release by name.
refused 'QV_COMMUNITY_URL "http://chat.maker.test/join" is not a plain https:// link' -DQV_COMMUNITY_URL=http://chat.maker.test/join
refused 'QV_COMMUNITY_URL "https://chat.maker.test/a b" is not a plain https:// link' -DQV_COMMUNITY_URL="https://chat.maker.test/a b"
refused 'QV_SUPPORT_EMAIL "help" is not an e-mail address'           -DQV_SUPPORT_EMAIL=help
refused 'QV_SUPPORT_EMAIL "help@maker" is not an e-mail address'     -DQV_SUPPORT_EMAIL=help@maker
refused 'QV_SUPPORT_EMAIL "help?subject=x@maker.test" is not an e-mail address' -DQV_SUPPORT_EMAIL="help?subject=x@maker.test"
refused 'QV_SUPPORT_EMAIL "help@maker.test&cc=spy@else.test" is not an e-mail address' -DQV_SUPPORT_EMAIL="help@maker.test&cc=spy@else.test"
refused 'QV_LICENCE_FILE "'"$work"'/missing.txt" is not a file'       -DQV_LICENCE_FILE="$work/missing.txt"
# A licence in one of the window's languages is checked as the default one, and named.
refused 'QV_LICENCE_FILE_JA "'"$work"'/empty.txt" is empty'           -DQV_LICENCE_FILE_JA="$work/empty.txt"
refused 'QV_LICENCE_FILE_PT_BR "'"$work"'/bell.txt" holds a control character (code 7)' -DQV_LICENCE_FILE_PT_BR="$work/bell.txt"
refused 'QV_LICENCE_FILE "'"$work"'/a folder" is not a file'          -DQV_LICENCE_FILE="$work/a folder"
refused 'QV_LICENCE_FILE "'"$work"'/empty.txt" is empty'              -DQV_LICENCE_FILE="$work/empty.txt"
refused 'holds a carriage return that ends no line'                  -DQV_LICENCE_FILE="$work/lone_cr.txt"
refused 'holds a control character (code 7)'                        -DQV_LICENCE_FILE="$work/bell.txt"
refused 'QV_LICENCE_FILE "'"$work"'/latin1.txt" is not UTF-8 text'    -DQV_LICENCE_FILE="$work/latin1.txt"
# Text that breaks lines or reorders a clause unseen, each named by its code point.
for unseen in '\302\205=U+0085, a C1 control character' '\302\233=U+009B, a C1 control character' \
              '\342\200\250=U+2028, a line or paragraph separator' '\342\200\251=U+2029, a line or paragraph separator' \
              '\342\200\256=U+202E, a bidirectional control' '\342\200\217=U+200F, a bidirectional control' \
              '\342\201\246=U+2066, a bidirectional control' '\330\234=U+061C, a bidirectional control'; do
    printf "pay \$1 to ${unseen%%=*}the maker\n" >"$work/unseen.txt"
    refused 'QV_LICENCE_FILE "'"$work"'/unseen.txt" holds '"${unseen#*=}" -DQV_LICENCE_FILE="$work/unseen.txt"
done
refused 'QV_LICENCE_FILE "'"$work"'/overlong.txt" is not UTF-8 text'  -DQV_LICENCE_FILE="$work/overlong.txt"
release=(-DQV_RELEASE=ON -DQV_PAYLOAD_DIR="$work/payloads" "${real_links[@]}")
refused 'QV_RELEASE is on but QV_LICENCE_FILE is still the template licence agreement' \
        "${release[@]}" -DQV_SUPPORT_EMAIL=help@maker.test -DQV_COMMUNITY_URL=https://chat.maker.test/join
refused 'QV_RELEASE is on but QV_SUPPORT_EMAIL is still the placeholder support@quorvane.example' \
        "${release[@]}" -DQV_LICENCE_FILE="$licence" -DQV_COMMUNITY_URL=https://chat.maker.test/join
refused 'QV_RELEASE is on but QV_COMMUNITY_URL is still the placeholder https://community.quorvane.example/discord-invite' \
        "${release[@]}" -DQV_LICENCE_FILE="$licence" -DQV_SUPPORT_EMAIL=help@maker.test

# Every problem at once: one run names each.
configure all_wrong -DQV_PRODUCT_NAME="Nimbra/3" -DQV_PRODUCT_VERSION='3"1' -DQV_LICENCE_FILE="$work/missing.txt" \
        -DQV_LICENCE_FILE_JA="$work/bell.txt" -DQV_SUPPORT_EMAIL=nobody -DQV_COMMUNITY_URL=http://chat.maker.test \
        -DQV_PAYLOAD_DIR="$work/payloads" && fail "several problems configured"
for said in 'QV_PRODUCT_NAME "Nimbra/3" holds "/"' 'QV_PRODUCT_VERSION "3"1" holds """' 'QV_LICENCE_FILE "'"$work"'/missing.txt" is not a file' \
            'QV_LICENCE_FILE_JA "'"$work"'/bell.txt" holds a control character' 'QV_SUPPORT_EMAIL "nobody" is not an e-mail address' \
            'QV_COMMUNITY_URL "http://chat.maker.test" is not a plain https:// link'; do
    tr '\n' ' ' <"$work/log" | tr -s ' ' | grep -qF -- "$said" || fail "several problems: \"$said\" not named in one run"
done

# A release with nothing set: one run names every setting it still lacks.
configure bare_release -DQV_RELEASE=ON && fail "a release with nothing set configured"
for said in 'QV_RELEASE is on but QV_PAYLOAD_DIR is empty' 'QV_RELEASE is on but QV_PRODUCT_PAGE_URL is still the placeholder' \
            'QV_RELEASE is on but QV_MANUAL_URL is still the placeholder' 'QV_RELEASE is on but QV_COMMUNITY_URL is still the placeholder' \
            'QV_RELEASE is on but QV_SUPPORT_EMAIL is still the placeholder' 'QV_RELEASE is on but QV_LICENCE_FILE is still the template'; do
    tr '\n' ' ' <"$work/log" | tr -s ' ' | grep -qF -- "$said" || fail "a bare release: \"$said\" not named in the one run"
done

# A licence saved with Windows line ends is taken, and shown with line feeds.
configure crlf -DQV_LICENCE_FILE="$work/crlf.txt" || fail "a licence with Windows line ends was refused: $(grep -A3 'CMake Error' "$work/log")"
[ "$(od -An -c "$work/crlf/generated/licence.txt" | tr -s ' ')" = "$(printf 'a licence\nwith Windows line ends\n' | od -An -c | tr -s ' ')" ] \
    || fail "the embedded licence is not the file with line feeds: $(od -c "$work/crlf/generated/licence.txt" | head -3)"

# The product's own archives, links and words: no warning, and a version that is only text is fine.
configure own -DQV_PAYLOAD_DIR="$work/payloads" -DQV_PRODUCT_VERSION="3.1 beta" "${real_links[@]}" "${own_words[@]}" -DQV_RELEASE=ON \
    || fail "the product's own settings were refused: $(grep -A3 'CMake Error' "$work/log")"
! grep -q "CMake Warning" "$work/log" || fail "the product's own settings were warned about: $(grep -A3 'CMake Warning' "$work/log")"

# A release of VST3 and CLAP alone needs no aax.zip; one in the folder is named and left out.
configure two_own -DQV_PAYLOAD_DIR="$work/two_payloads" -DQV_FORMATS="VST3;CLAP" "${real_links[@]}" "${own_words[@]}" -DQV_RELEASE=ON \
    || fail "a release of VST3 and CLAP was refused: $(grep -A3 'CMake Error' "$work/log")"
! grep -q "CMake Warning" "$work/log" || fail "a release of VST3 and CLAP was warned about: $(grep -A3 'CMake Warning' "$work/log")"
configure two_extra -DQV_PAYLOAD_DIR="$work/payloads" -DQV_FORMATS="VST3;CLAP" "${real_links[@]}" "${own_words[@]}" \
    || fail "a payload folder with an extra aax.zip was refused: $(grep -A3 'CMake Error' "$work/log")"
tr '\n' ' ' <"$work/log" | tr -s ' ' | grep -qF "holds aax.zip, which this installer does not carry: QV_FORMATS ships VST3 and CLAP only" \
    || fail "an aax.zip the product does not ship was not named: $(cat "$work/log")"

# Stand-ins and placeholders: one warning each.
configure placeholders || fail "the defaults were refused: $(cat "$work/log")"
for warned in "QV_PAYLOAD_DIR is empty" "QV_PRODUCT_PAGE_URL is the placeholder" "QV_MANUAL_URL is the placeholder" \
              "QV_COMMUNITY_URL is the placeholder" "QV_SUPPORT_EMAIL is the placeholder" "QV_LICENCE_FILE is the template"; do
    [ "$(tr '\n' ' ' <"$work/log" | tr -s ' ' | grep -oF "$warned" | wc -l)" = 1 ] || fail "no single warning \"$warned\""
done

# A build in the maker's own words, with stand-ins; its name has an underscore and a non-ASCII
# letter, and it ships VST3 and CLAP, named in another order and case.
# With the licence in Japanese too, in characters none of the window's own words use.
printf '使用許諾契約書\n\n本契約は、ニンブラ３の使用に適用されます。\n' >"$work/契約.txt"
configure utf8 -DQV_PRODUCT_NAME="Nimbrä_3" -DQV_FORMATS="clap;VST3" "${real_links[@]}" "${own_words[@]}" \
        -DQV_LICENCE_FILE_JA="$work/契約.txt" \
    || fail "the name Nimbrä_3 was refused: $(cat "$work/log")"

cmake --build "$work/utf8" --target qv_installer >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; fail "Nimbrä_3 does not build"; }
[ ! -e "$work/utf8/payloads/aax.zip" ] || fail "a product without AAX has an aax.zip"
python3 - "$work/utf8/payloads" <<'PY' || fail "the stand-in archives do not carry the displayed name in UTF-8"
import sys, zipfile
for archive, top in (('vst3.zip', 'Nimbrä 3.vst3'), ('clap.zip', 'Nimbrä 3.clap')):
    with zipfile.ZipFile(sys.argv[1] + '/' + archive) as z:
        for info in z.infolist():
            assert info.flag_bits & 0x800, (archive, info.filename, 'no UTF-8 flag')
            assert info.filename.replace('\\', '/').split('/')[0] == top, (archive, info.filename)
PY

program="$work/utf8/app/qv_installer"

# Its licence in the language asked for where it gave one, else the default one; and the
# Japanese window's font holds the licence's characters.
[ "$("$program" --licence --language ja)" = "$(cat "$work/契約.txt")" ] || fail "--licence --language ja: $("$program" --licence --language ja | head -3)"
[ "$("$program" --licence --language fr)" = "$(cat "$licence")" ] || fail "--licence --language fr is not the default licence"
[ "$("$program" --licence)" = "$(cat "$licence")" ] || fail "--licence is not the default licence"
/usr/bin/python3 - "$work/utf8/generated/fonts/NotoSansCJKjp-Subset.otf" "$work/契約.txt" <<'PY' || fail "the Japanese font lacks characters of the Japanese licence"
import sys
from fontTools.ttLib import TTFont
cmap = TTFont(sys.argv[1]).getBestCmap()
missing = [c for c in open(sys.argv[2], encoding="utf-8").read() if c >= " " and ord(c) not in cmap]
assert not missing, missing
PY
common="$WINEPREFIX/drive_c/Program Files/Common Files"
settings="$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManagerSettings.txt"
# The maker's other installers share the settings file; another one put AAX in a folder of its
# own there.
aax_folder="$common/Avid/Elsewhere"
aax="$aax_folder/Nimbrä 3.aaxplugin/Contents/x64/Nimbrä 3.aaxplugin"

# The settings file of a first start is the one every product writes, AAX_Path included.
# (The first pass makes the maker's folder; the settings file is written once the folder is
# there. A status query writes nothing at all.)
for _ in 1 2; do
    "$program" --uninstall all >/dev/null 2>&1 || fail "Nimbrä 3 --uninstall all failed"
    WINEPREFIX="$work/default_prefix" "$framework/app/qv_installer" --uninstall all >/dev/null 2>&1 || fail "the default build's --uninstall all failed"
done
cmp "$settings" "$work/default_prefix/drive_c/ProgramData/Quorvane/PluginManagerSettings.txt" \
    || fail "a product without AAX writes other settings at its first start: $(cat "$settings")"

# That folder is kept as it is, and the AAX bundle and a leftover of a killed pass of the other
# installer's there are neither reported, replaced, tidied up nor removed.
sed -i 's|AAX_Path="[^"]*"|AAX_Path="C:\\Program Files\\Common Files\\Avid\\Elsewhere"|' "$settings"
grep -qF 'AAX_Path="C:\Program Files\Common Files\Avid\Elsewhere"' "$settings" || fail "the test could not set AAX_Path: $(cat "$settings")"
cp "$settings" "$work/settings_before"
mkdir -p "$(dirname "$aax")"
printf 'an AAX module from another installer\n' >"$aax"
touch -d 2025-01-02T03:04:05 "$aax"
cp -p "$aax" "$work/aax_before"
aax_leftover="$aax_folder/Nimbrä 3.aaxplugin.qv-leftover-5eed/Contents/x64/Nimbrä 3.aaxplugin"
mkdir -p "$(dirname "$aax_leftover")"
cp -p "$aax" "$aax_leftover"
aax_unchanged() {
    cmp -s "$aax" "$work/aax_before" && [ "$(stat -c %Y "$aax")" = "$(stat -c %Y "$work/aax_before")" ] && [ -f "$aax_leftover" ]
}

"$program" --install all >"$work/out" 2>&1 || fail "Nimbrä 3 --install all: $(cat "$work/out")"
for bundle in "VST3/Nimbrä 3.vst3/Contents/x86_64-win/Nimbrä 3.vst3" "CLAP/Nimbrä 3.clap"; do
    [ -f "$common/$bundle" ] || fail "no $bundle after installing: $(ls -R "$common" | head -20)"
done
[ "$(grep -c . "$work/out")" = 2 ] && ! grep -q AAX "$work/out" || fail "--install all speaks of more than VST3 and CLAP: $(cat "$work/out")"
aax_unchanged || fail "--install all changed the AAX bundle"
# The installed apps' entry is keyed by the maker and the displayed name, in UTF-8.
[ -f "$common/Quorvane/Quorvane Nimbrä 3.entry" ] || fail "no entry keyed \"Quorvane Nimbrä 3\": $(ls "$common/Quorvane")"

"$program" --status --json >"$work/out" 2>&1 || fail "Nimbrä 3 --status --json failed"
jq -e 'length == 2 and all(.installed) and .[0].format == "VST3" and .[1].format == "CLAP"
       and (.[1].path | endswith("/Nimbrä 3.clap")) and .[1].version == "3.0.14.0"' "$work/out" >/dev/null \
    || fail "Nimbrä 3 --status --json: $(cat "$work/out")"

# Naming AAX is a usage error that changes nothing.
for args in "--install aax" "--uninstall vst3,AAX" "--install=all,aax"; do
    status=0
    "$program" $args >"$work/out" 2>&1 || status=$?
    [ "$status" = 2 ] || fail "$args exited with $status, not 2"
    grep -qF "this installer carries no AAX: it carries VST3 and CLAP" "$work/out" || fail "$args: $(cat "$work/out")"
done
[ -f "$common/VST3/Nimbrä 3.vst3/Contents/x86_64-win/Nimbrä 3.vst3" ] || fail "a refused --uninstall vst3,AAX removed VST3"
aax_unchanged || fail "naming AAX changed the AAX bundle"

"$program" --uninstall all >"$work/out" 2>&1 || fail "Nimbrä 3 --uninstall all: $(cat "$work/out")"
[ ! -e "$common/VST3/Nimbrä 3.vst3" ] && [ ! -e "$common/CLAP/Nimbrä 3.clap" ] || fail "--uninstall all left VST3 or CLAP"
aax_unchanged || fail "--uninstall all removed or changed the AAX bundle"
cmp "$settings" "$work/settings_before" || fail "the passes changed the settings file"
! grep -q "^AAX" "$WINEPREFIX/drive_c/ProgramData/Quorvane/PluginManager.log" \
    || fail "the log speaks of AAX, which this product does not ship"

# Read whole first: grep stopping at the first match would leave the program writing to a closed pipe.
help=$("$program" --help)
grep -q "^Installs Nimbrä 3 3.0.14 " <<<"$help" || fail "the help does not name Nimbrä 3"
grep -qF "FORMATS is a comma-separated list of vst3 and clap (in any case), or all." <<<"$help" \
    || fail "the help does not list the shipped formats' words: $help"

# The window shows the two formats and installs them.
"$(dirname "$0")/own_display.sh" "$(dirname "$0")/two_formats_window.sh" maker_two "$framework/screenshots" "Nimbrä 3" "$program" \
    || fail "the two-format window"

# It carries the maker's words and none of the placeholders.
"$program" --licence >"$work/licence.out" || fail "--licence failed"
cmp "$work/licence.out" "$licence" || fail "--licence does not print the maker's licence as it is: $(diff "$work/licence.out" "$licence" | head -5)"
[ "$("$program" --version)" = "qv_installer $(sed -n 's/^project(.*VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt"), Nimbrä 3 3.0.14" ] \
    || fail "--version: $("$program" --version)"
grep -q "help@maker.test" "$program" && grep -q "https://chat.maker.test/join" "$program" \
    || fail "the program does not carry the maker's e-mail and community link"
! grep -qaE "quorvane\.example|\(TEMPLATE\)" "$program" || fail "the program still carries a placeholder: $(grep -aoE "[a-z./:]*quorvane\.example[a-z/-]*|.{20}\(TEMPLATE\)" "$program" | head -3)"

finish
