#!/usr/bin/env bash
# The payload archives as independent tools see them: Info-ZIP's zipinfo for the layout and
# every ZIP property the installer relies on, exiftool for the modules' file version, jq for
# the module information, icotool for the folder icon.
# usage: payload_layout.sh PAYLOAD_DIR PRODUCT_NAME PRODUCT_VERSION SHIPPED_SIZES(0|1)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
dir=$1 product=$2 version=$3 shipped_sizes=$4

# archive | entry name | kind | size in bytes (- where it depends on the build)
expected=$(cat <<TABLE
vst3.zip|$product.vst3\\Contents\\|folder|0
vst3.zip|$product.vst3\\desktop.ini|file|80
vst3.zip|$product.vst3\\Plugin.ico|file|-
vst3.zip|$product.vst3\\Contents\\Resources\\moduleinfo.json|file|-
vst3.zip|$product.vst3\\Contents\\x86_64-win\\$product.vst3|module|18151936
clap.zip|$product.clap|module|17792512
aax.zip|$product.aaxplugin\\Contents\\|folder|0
aax.zip|$product.aaxplugin\\desktop.ini|file|80
aax.zip|$product.aaxplugin\\Plugin.ico|file|-
aax.zip|$product.aaxplugin\\Contents\\x64\\$product.aaxplugin|module|17955976
TABLE
)

# One line per central-directory entry of zipinfo -v's report on standard input: the fields that matter, '|'-separated.
describe() {
    awk '
        /^Central directory entry #/ { if (name != "") print name "|" rest; name = ""; rest = ""; getline; getline; getline; sub(/^  /, ""); name = $0; next }
        name != "" && /:/ {
            key = $0; sub(/:.*/, "", key); sub(/^ +/, "", key)
            value = $0; sub(/^[^:]*: +/, "", value)
            rest = rest key "=" value ";"
        }
        END { if (name != "") print name "|" rest }'
}

for format in "${shipped[@]}"; do
    archive=$format.zip
    zip="$dir/$archive"
    info=$(zipinfo -v "$zip")
    grep -q '^There is no zipfile comment' <<<"$info" || fail "$archive has an archive comment"
    grep -qi 'zip64' <<<"$info" && fail "$archive uses ZIP64"

    mapfile -t want < <(grep "^$archive|" <<<"$expected")
    mapfile -t have < <(describe <<<"$info")
    [ "${#have[@]}" -eq "${#want[@]}" ] || fail "$archive has ${#have[@]} entries, expected ${#want[@]}"

    for i in "${!want[@]}"; do
        IFS='|' read -r _ name kind size <<<"${want[$i]}"
        IFS='|' read -r got_name fields <<<"${have[$i]:-|}"
        [ "$got_name" = "$name" ] || { fail "$archive entry $((i + 1)) is '$got_name', expected '$name'"; continue; }
        field() { awk -v key="$1" 'BEGIN { RS = ";" } index($0, key "=") == 1 { print substr($0, length(key) + 2) }' <<<"$fields"; }

        [ "$(field 'file system or operating system of origin')" = "MS-DOS, OS/2 or NT FAT" ] || fail "$name: not made on MS-DOS"
        [ "$(field 'version of encoding software')" = "2.0" ] || fail "$name: made by is not 2.0"
        [ "$(field 'minimum software version required to extract')" = "2.0" ] || fail "$name: needed is not 2.0"
        [ "$(field 'file security status')" = "not encrypted" ] || fail "$name: encrypted"
        [ "$(field 'extended local header')" = "no" ] || fail "$name: has a data descriptor"
        [ "$(field 'length of extra field')" = "0 bytes" ] || fail "$name: has an extra field"
        [ "$(field 'length of file comment')" = "0 characters" ] || fail "$name: has a comment"
        [ "$(field 'non-MSDOS external file attributes')" = "000000 hex" ] || fail "$name: external attributes"
        [ "$(field 'MS-DOS file attributes (00 hex)')" = "none" ] || fail "$name: DOS attributes"
        [ -n "$(field 'file last modified on (DOS date/time)')" ] || fail "$name: no DOS time"
        if [ "$kind" = folder ]; then
            [ "$(field 'compression method')" = "none (stored)" ] || fail "$name: folder not stored"
            [ "$(field 'compressed size')" = "0 bytes" ] || fail "$name: folder has data"
        else
            [ "$(field 'compression method')" = "deflated" ] || fail "$name: not deflated"
        fi
        if [ "$size" != "-" ] && { [ "$kind" != module ] || [ "$shipped_sizes" = 1 ]; }; then
            [ "$(field 'uncompressed size')" = "$size bytes" ] || fail "$name: size $(field 'uncompressed size'), expected $size"
        fi
    done

    # Contents: unpacked by Info-ZIP, which maps the backslashes to folders.
    mkdir -p "$work/$archive" && (cd "$work/$archive" && unzip -qq "$zip" 2>/dev/null || true)
done

for bundle in "$work/vst3.zip/$product.vst3" "$work/aax.zip/$product.aaxplugin"; do
    [ -d "$bundle" ] || continue        # a format the build does not ship
    printf '[.ShellClassInfo]\r\nIconFile=Plugin.ico\r\nIconIndex=0\r\nIconResource=Plugin.ico,0\r\n' |
        cmp -s - "$bundle/desktop.ini" || fail "$bundle/desktop.ini is not the four CRLF lines naming Plugin.ico, 0"
    grep -q -- '--width=256' <<<"$(icotool -l "$bundle/Plugin.ico")" || fail "$bundle/Plugin.ico is not an icon with a 256 pixel image"
done
! ships vst3 || jq -e --arg v "$version" '.Version == $v and (.Classes | length) > 0' \
    "$work/vst3.zip/$product.vst3/Contents/Resources/moduleinfo.json" >/dev/null || fail "moduleinfo.json is not valid module information"

numeric=$(awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3, $4 }' <<<"$version")
declare -A module_of=([vst3]="$work/vst3.zip/$product.vst3/Contents/x86_64-win/$product.vst3"
                      [clap]="$work/clap.zip/$product.clap"
                      [aax]="$work/aax.zip/$product.aaxplugin/Contents/x64/$product.aaxplugin")
for format in "${shipped[@]}"; do
    module=${module_of[$format]}
    got=$(exiftool -s3 -FileVersionNumber "$module" 2>/dev/null || true)
    [ "$got" = "$numeric" ] || fail "$(basename "$module"): file version '$got', expected $numeric"
    [ "$(exiftool -s3 -MachineType "$module" 2>/dev/null || true)" = "AMD AMD64" ] || fail "$(basename "$module"): not an x64 module"
done

finish
