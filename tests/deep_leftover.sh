#!/usr/bin/env bash
# A leftover a killed pass left beside a bundle, as deep as a hostile or broken tree gets (10,000
# folders, a file every hundred): the next pass removes it and goes on, whatever the depth. (Under
# Wine each open finds its path from the root again: a walk that goes on down costs the cube of
# the depth, 141 s at 2,000 levels, and cannot remove past a path of 4,096 bytes.)
# usage: deep_leftover.sh PAYLOAD_DIR PRODUCT_NAME PRODUCT_VERSION COMMAND...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
command_line_test "$@"

declare -A folder=([vst3]="VST3" [clap]="CLAP" [aax]="Avid/Audio/Plug-Ins")
declare -A extension=([vst3]=.vst3 [clap]=.clap [aax]=.aaxplugin)
format=${shipped[0]}
install_folder="$WINEPREFIX/drive_c/Program Files/Common Files/${folder[$format]}"
leftover="$install_folder/$product${extension[$format]}.qv-leftover-deep"

python3 - "$leftover" 10000 <<'PY'
import os, sys
top, depth = sys.argv[1], int(sys.argv[2])
os.makedirs(top)
fd = os.open(top, os.O_RDONLY)
for i in range(depth):
    os.mkdir("d", dir_fd=fd)
    below = os.open("d", os.O_RDONLY, dir_fd=fd)
    if i % 100 == 0:
        f = os.open("f", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=below)
        os.write(f, b"x")
        os.close(f)
    os.close(fd)
    fd = below
os.close(fd)
PY

qv 0 "${run[@]}" --install "$format"
[ ! -e "$leftover" ] || fail "the 10,000-deep leftover is still there after a pass"
left=$(find "$install_folder" -maxdepth 1 -name "*.qv-*" | head -n 3)
[ -z "$left" ] || fail "the pass left $left"
same_as_zip "$payloads/$format.zip" "$install_folder" || fail "the bundle after removing the leftover"
finish
