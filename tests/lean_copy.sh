#!/usr/bin/env bash
# The copy an install keeps for the installed apps' uninstall is the lean one the build made: a
# sliver of the installer, carrying the archives' directories and none of their data. From it,
# status, verify and uninstall work as from the installer; install and repair are refused with
# ERROR_INSTALL_SOURCE_ABSENT and change nothing; and the window opened from it says why when
# INSTALL is clicked.
# usage: lean_copy.sh PAYLOAD_DIR PRODUCT_NAME PRODUCT_VERSION COMMAND...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
command_line_test "$@"

installer=${run[-1]}
lean=$(lean_copy_of "$installer")
suffix=
[ $windows = 1 ] && suffix=.exe
common="$WINEPREFIX/drive_c/Program Files/Common Files"
maker="$WINEPREFIX/drive_c/ProgramData/Quorvane"
kept="$common/Quorvane/$product/qv_installer$suffix"
vst3="$common/VST3/$product.vst3"
source_absent=$((1612 % 256))      # as a shell sees it; read whole under Wine below

# Twice: the second session finds the maker's folder the first made, and writes the settings file.
qv 0 "${run[@]}" --install all
qv 0 "${run[@]}" --install all
cmp -s "$kept" "$lean" || fail "the kept copy is not the build's lean copy"
archives=0
for f in "${shipped[@]}"; do archives=$((archives + $(stat -c %s "$payloads/$f.zip"))); done
[ $(($(stat -c %s "$kept") + archives)) -le "$(stat -c %s "$installer")" ] \
    || fail "the kept copy ($(stat -c %s "$kept") bytes) carries the archives' data (the installer: $(stat -c %s "$installer") bytes)"

from_kept=("${run[@]:0:${#run[@]}-1}" "$kept")
qv 0 "${from_kept[@]}" --status
[ "$(grep -c " installed " "$work/out")" = "${#shipped[@]}" ] || fail "--status from the kept copy: $(cat "$work/out")"
qv 0 "${from_kept[@]}" --verify
[ "$(grep -c ": intact; " "$work/out")" = "${#shipped[@]}" ] || fail "--verify from the kept copy: $(cat "$work/out")"

# A module harmed, its size kept: the lean copy sees it, as the installer does.
module=$(find "$vst3" -type f -size +1M | head -n 1)
printf 'X' | dd of="$module" bs=1 seek=1000 conv=notrunc status=none
qv 1 "${from_kept[@]}" --verify vst3
grep -q "^VST3: damaged: 1 changed" "$work/out" || fail "--verify from the kept copy missed a changed module: $(cat "$work/out")"

# Install and repair need the installer: refused, and nothing on the disk changes but the log.
tree() { find "$common" "$maker" -printf '%p %s %T@\n' 2>/dev/null | grep -v -e PluginManager.log -e "^$maker " | sort; }
before=$(tree)
for action in "--install all" "--repair vst3"; do
    read -ra args <<<"$action"
    qv "$source_absent" "${from_kept[@]}" "${args[@]}"
    grep -q "carries no plug-ins: to ${args[0]#--}, run the installer of $product $version; nothing was changed" "$work/err" \
        || fail "$action from the kept copy does not say why: $(cat "$work/err")"
    [ "$(tree)" = "$before" ] || fail "$action from the kept copy changed the disk: $(diff <(echo "$before") <(tree) | head -5)"
    qv "$source_absent" "${from_kept[@]}" "${args[@]}" --json
    jq -e "all(.kind == \"source_absent\" and .ok == false)" "$work/out" >/dev/null || fail "$action --json: $(cat "$work/out")"
done
tail -n 8 "$maker/PluginManager.log" | grep -q "^pass: this copy of the installer, kept for uninstalling, carries no plug-ins" \
    || fail "the log does not say why: $(tail -n 8 "$maker/PluginManager.log")"
if [ $windows = 1 ]; then
    # (from a path without spaces, which cmd would split)
    saved=("${run[@]}")
    mkdir -p "$work/kept" && cp "$kept" "$work/kept/qv_installer.exe"
    run=(wine "$work/kept/qv_installer.exe")
    [ "$(whole_exit_code --install all)" = 1612 ] || fail "the kept copy's install does not exit with 1612 as a deployment tool reads it"
    run=("${saved[@]}")
fi

# Uninstalling from it: one format, then the rest as the entry's quiet string does; the copy goes last.
qv 0 "${from_kept[@]}" --uninstall vst3
[ ! -e "$vst3" ] || fail "--uninstall vst3 from the kept copy left the bundle"
cmp -s "$kept" "$lean" || fail "an uninstall run from the kept copy changed it"
qv 0 "${from_kept[@]}" --uninstall all --quiet
qv 0 "${run[@]}" --status
[ "$(grep -c "not installed" "$work/out")" = "${#shipped[@]}" ] || fail "the quiet uninstall left a format: $(cat "$work/out")"
# Windows runs a program from its file, which therefore stays, moved aside, until the restart.
left=$(ls -A "$common/Quorvane/$product" 2>/dev/null | grep -v '^qv_installer.exe.qv-leftover-' || true)
[ $windows = 1 ] || left=$(ls -A "$common/Quorvane/$product" 2>/dev/null || true)
[ -z "$left" ] || fail "the quiet uninstall from the kept copy left it: $left"
finish
