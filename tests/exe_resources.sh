#!/usr/bin/env bash
# The Windows executable's resources as independent tools see them: icoutils' wrestool and
# icotool for the icon groups and the manifest, exiftool for the version block.
# usage: exe_resources.sh QV_INSTALLER_EXE INSTALLER_VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
exe=$1 installer_version=$2

listing=$(wrestool -l "$exe")
for group in IDI_ICON1 IDI_ICON2; do
    grep -q -- "--type=14 --name='$group'" <<<"$listing" || { fail "no icon group $group"; continue; }
    wrestool -x --type=14 --name="$group" "$exe" > "$work/$group.ico"
    images=$(icotool -l "$work/$group.ico")
    for size in 16 32 48 256; do
        grep -q -- "--width=$size --height=$size --bit-depth=32" <<<"$images" || fail "$group has no 32-bit ${size}-pixel image"
    done
    [ "$(wc -l <<<"$images")" -eq 4 ] || fail "$group has $(wc -l <<<"$images") images, expected 4"
done

# Each group's 256-pixel image is stored as PNG, the smaller ones as 32-bit bitmaps.
pngs=0 bitmaps=0
for name in $(sed -n "s/^--type=3 --name=\([0-9]*\) .*/\1/p" <<<"$listing"); do
    wrestool -x --raw --type=3 --name="$name" "$exe" > "$work/image"
    if [ "$(head -c 4 "$work/image" | od -An -tx1 | tr -d ' ')" = "89504e47" ]; then
        pngs=$((pngs + 1))
    elif [ "$(od -An -tu2 -j14 -N2 "$work/image" | tr -d ' ')" = "32" ]; then
        bitmaps=$((bitmaps + 1))
    fi
done
[ "$pngs" -eq 2 ] && [ "$bitmaps" -eq 6 ] || fail "icon images: $pngs PNG and $bitmaps 32-bit bitmaps, expected 2 and 6"

manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
grep -q 'level="requireAdministrator"' <<<"$manifest" || fail "the manifest does not require an administrator"
grep -q 'uiAccess="false"' <<<"$manifest" || fail "the manifest does not set uiAccess false"
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" || fail "no Common-Controls 6.0.0.0 dependency"

check() {
    local got
    got=$(exiftool -s3 -"$1" "$exe")
    [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2'"
}
check FileVersionNumber "$installer_version.0"
check FileVersion "$installer_version"
check ProductVersion "$installer_version"
check ProductName qv_installer
check FileDescription qv_installer
check CompanyName "Quorvane, Inc."
[ -n "$(exiftool -s3 -LegalCopyright "$exe")" ] || fail "no legal notice"
[ "$(exiftool -s3 -Subsystem "$exe")" = "Windows GUI" ] || fail "not a GUI-subsystem program"

finish
