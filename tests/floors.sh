#!/usr/bin/env bash
# The core's floors and the layers below them see only what lies below: a header of a layer
# above is not found from a lower one's include path (the compiler's preprocessor is asked),
# while the layer's own headers and those below it are.
# usage: floors.sh CXX LAYER=INCLUDE_DIRS... (INCLUDE_DIRS separated by ":")
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cxx=$1; shift
declare -A dirs
for layer in "$@"; do dirs[${layer%%=*}]=${layer#*=}; done

preprocess() {  # preprocess LAYER HEADER: the header included with the layer's include path
    local flags=(-DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1) d
    IFS=':' read -r -a list <<<"${dirs[$1]}"
    for d in "${list[@]}"; do [ -n "$d" ] && flags+=(-I "$d"); done
    printf '#include "%s"\n' "$2" | "$cxx" -std=c++17 -E -x c++ "${flags[@]}" - 2>&1 >/dev/null
}
sees() { preprocess "$@" >/dev/null; }
not_found() { { preprocess "$@" || true; } | grep -qF "$2: No such file or directory"; }

# layer | a header of its own or below | a header above it
while IFS='|' read -r layer own above; do
    [ -n "$layer" ] || continue
    sees "$layer" "$own" || fail "$layer does not see its own $own"
    for header in $above; do
        not_found "$layer" "$header" || fail "$layer sees $header, which lies above it"
    done
done <<'FLOORS'
readers|ZipDirectory.h|PrintableText.h FileSystem.h ProductInfo.h InstalledState.h
text|ListInWords.h|ZipDirectory.h FileSystem.h
platform|FileTree.h|InstalledState.h BundleSwap.h ProductInfo.h
state|InstalledState.h|BundleSwap.h InstallEngine.h PassLock.h InstallPass.h AppsEntry.h
engine|BundleSwap.h|PassLock.h InstallPass.h FormatCheck.h AppsEntry.h MainComponent.h
pass|InstallPass.h|MainComponent.h CommandLine.h CustomLookAndFeel.h
FLOORS
finish
