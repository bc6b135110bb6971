#!/usr/bin/env bash
# No DLL planted beside the installer runs, as a Downloads folder may hold one. Every DLL name
# the executable imports, delay-loads or names in its own bytes, and every one Wine sees it load
# at run time, less the KnownDLLs (which Windows never looks for beside a program), gets a DLL
# of its own: it exports what the executable imports from that name, and its DllMain leaves a
# marker. Wine is told to take that name from the program's folder first, which is what Windows
# does for any name that is not a KnownDLL. --status runs once per name, each in a folder of its
# own; an install and the window run once with every name planted at once. No marker may appear.
# usage: planted_dlls.sh PLANTED_DLL_SOURCE wine EXE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source_file=$1 exe=$3
fresh_prefix wine
export TMPDIR="$work" HOME="$work/home"
mkdir -p "$HOME"
# A planted DLL that runs may crash the program: no debugger waits on it, and no run waits for
# ever.
nodebugger="winedbg.exe=d"
run_wine() { timeout 60 wine "$@"; }

# Windows 10 and 11's KnownDLLs, and what the loader maps before any of the program's own
# imports (ntdll, kernelbase). Wine-only names (winex11.drv and the like) are planted like any.
known=" advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt normaliz
        nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32
        ntdll kernelbase "
known=$(echo $known)
is_known() { [[ " $known " == *" $1 "* ]]; }
# The DLL and driver names Wine's loaddll trace in FILE... says were loaded.
loaded_names() { cat "$@" | grep -aoiE '[a-z0-9_-]+\.(dll|drv)"' | tr -d '"' || true; }

# open_window EXE [TRACE]: starts the program's window (Wine's messages to TRACE), waits for it
# to show, and ends the program.
open_window() {
    wine "$1" >/dev/null 2>"${2:-/dev/null}" & local app=$!
    [ -n "$(await_window qv_installer)" ] || fail "no window appeared for $1"
    sleep 2
    wineserver -k >/dev/null 2>&1 || true
    wait "$app" 2>/dev/null || true
}

# What the executable imports, by DLL: "name function" lines, lower-case names.
x86_64-w64-mingw32-objdump -p "$exe" | awk '
    /DLL Name:/ { dll = tolower($3); print dll, ""; next }
    dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print dll, $3 }
    /^$/ { dll = "" }' >"$work/imports"

# Names the executable carries in its bytes, in either encoding, and names Wine loads for it.
WINEDEBUG=+loaddll run_wine "$exe" --status 2>"$work/trace.status" >/dev/null || true
WINEDEBUG=+loaddll run_wine "$exe" --install clap 2>"$work/trace.install" >/dev/null || true
WINEDEBUG=+loaddll open_window "$exe" "$work/trace.window"
{
    cut -d' ' -f1 "$work/imports"
    { strings -a "$exe"; strings -a -el "$exe"; } | grep -oiE '[a-z0-9_-]+\.(dll|drv)\b' || true
    loaded_names "$work"/trace.*
} | tr 'A-Z' 'a-z' | sort -u >"$work/all_names"
[ -s "$work/imports" ] || fail "no imports read from $exe"

# What Windows itself loads for the KnownDLLs the program imports is taken from System32, for
# these DLLs only: a DLL the system loads for a KnownDLL comes from where the KnownDLL is. Wine
# has no KnownDLLs and looks for them beside the program, whoever asks. A program that imports
# exactly the executable's load-time DLLs and does nothing shows which names that is under
# Wine; those are left out, and named.
static=$(awk '$2 != "" { print $1 }' "$work/imports" | sort -u)
# One function of each, its import named so that the linker imports that DLL.
firsts=$(awk '$2 != "" && ! seen[$1]++ { print $2 }' "$work/imports")
{
    for f in $firsts; do echo "extern char __imp_$f;"; done
    echo "void* const imported[] = {"
    for f in $firsts; do echo "    &__imp_$f,"; done
    echo "};"
    echo "int main (void) { return imported[0] == 0; }"
} >"$work/reference.c"
# shellcheck disable=SC2046
x86_64-w64-mingw32-gcc -o "$work/reference.exe" "$work/reference.c" $(for d in $static; do echo "-l${d%.dll}"; done)
WINEDEBUG=+loaddll run_wine "$work/reference.exe" 2>"$work/trace" || true
loaded_names "$work/trace" | tr 'A-Z' 'a-z' | sort -u >"$work/system_loads"

names=() skipped=()
while read -r n; do
    base=${n%.*}
    if is_known "$base"; then continue; fi
    if grep -qx "$n" "$work/system_loads" && ! grep -q "^$n " <(awk '$2 != ""' "$work/imports"); then
        skipped+=("$n")
    else
        names+=("$n")
    fi
done <"$work/all_names"
echo "loaded by Wine for the KnownDLLs themselves, not planted: ${skipped[*]}"
echo "planting ${#names[@]} names: ${names[*]}"
[ "${#names[@]}" -gt 5 ] || fail "too few names found to plant: ${names[*]}"

x86_64-w64-mingw32-gcc -O1 -c "$source_file" -o "$work/planted.o"
plant() {    # plant FOLDER NAME: a DLL of that name beside the program
    local folder=$1 n=$2
    {
        echo "LIBRARY $n"
        echo "EXPORTS"
        awk -v d="$n" '$1 == d && $2 != "" { print $2 "=plantedStub" }' "$work/imports" | sort -u
    } >"$folder/$n.def"
    x86_64-w64-mingw32-gcc -shared -o "$folder/$n" "$work/planted.o" "$folder/$n.def" || fail "cannot build a DLL named $n"
}
# Wine names a DLL's override without ".dll", any other kind with its extension.
override_name() { echo "${1%.dll}"; }
# The same program in another folder: a hard link where the file system allows one.
place_program() { ln "$exe" "$1/qv_installer.exe" 2>/dev/null || cp "$exe" "$1/qv_installer.exe"; }

# --status, one name at a time, each in a folder of its own.
all="$work/all"
mkdir -p "$all"
place_program "$all"
for n in "${names[@]}"; do
    folder="$work/one/$n"
    mkdir -p "$folder"
    place_program "$folder"
    plant "$folder" "$n"
    cp "$folder/$n" "$folder/$n.def" "$all/"
    WINEDLLOVERRIDES="$(override_name "$n")=n,b;$nodebugger" run_wine "$folder/qv_installer.exe" --status >/dev/null 2>&1 || true
    [ -e "$folder/$n.loaded" ] && fail "a planted $n ran at --status"
done

# An install and the window, with every name planted at once.
WINEDLLOVERRIDES="$(for n in "${names[@]}"; do override_name "$n"; done | paste -sd,)=n,b;$nodebugger"
export WINEDLLOVERRIDES
run_wine "$all/qv_installer.exe" --install vst3 >/dev/null 2>&1 || true
[ -e "$WINEPREFIX/drive_c/Program Files/Common Files/VST3" ] || fail "the install did not run"
open_window "$all/qv_installer.exe"
for marker in "$all"/*.loaded; do
    [ -e "$marker" ] && fail "a planted $(basename "$marker" .loaded) ran at an install or in the window"
done
finish
