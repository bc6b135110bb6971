#!/usr/bin/env bash
# The product among the installed apps, as Windows' own clients see it under Wine: listed by
# `wine uninstaller --list` (the keys Settings > Apps and winget read) after an install, its
# values read with `wine reg query`, and removed, with every format and the kept copy, by its
# quiet uninstall string run through cmd as a deployment tool runs it.
# usage: installed_apps.sh PAYLOAD_DIR PRODUCT_NAME PRODUCT_VERSION ENTRY_KEY PUBLISHER wine INSTALLER
set -euo pipefail
source "$(dirname "$0")/lib.sh"
key=$4 publisher=$5
set -- "$1" "$2" "$3" "${@:6}"
display=${DISPLAY:-}      # the person's part needs it; the command line's does not
command_line_test "$@"

listed() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -F "$product" || true; }
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\'"$key"
# On a loaded machine wine's own tools may come back with nothing (as winepath may): a value
# that comes back empty is asked for again.
value() {
    local found=
    for _ in 1 2 3 4 5; do
        found=$(wine reg query "$entry" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p")
        [ -n "$found" ] && break
        sleep 1
    done
    echo "$found"
}
kept="$WINEPREFIX/drive_c/Program Files/Common Files/Quorvane/$product/qv_installer.exe"

[ -z "$(listed)" ] || fail "listed before anything was installed: $(listed)"
qv 0 "${run[@]}" --install all
[ -n "$(listed)" ] || fail "not listed after an install: $(wine uninstaller --list 2>&1 | head -5)"
[ "$(value DisplayName)" = "$product" ] || fail "DisplayName is $(value DisplayName)"
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion is $(value DisplayVersion)"
[ "$(value Publisher)" = "$publisher" ] || fail "Publisher is $(value Publisher)"
[ "$(value EstimatedSize)" != "" ] && [ "$(( $(value EstimatedSize) ))" -gt 1000 ] || fail "EstimatedSize is $(value EstimatedSize)"
quiet=$(value QuietUninstallString)
[ "$quiet" = "\"C:\\Program Files\\Common Files\\Quorvane\\$product\\qv_installer.exe\" --uninstall all --quiet" ] \
    || fail "QuietUninstallString is $quiet"
cmp -s "$kept" "$(lean_copy_of "${run[1]}")" || fail "the kept installer is not this one's lean copy"

# The deployment tool's way out: the quiet string, as it stands, run by cmd (from a batch file,
# since Wine would quote the string's own quotes once more on cmd's command line).
printf '%s\r\nexit /b %%errorlevel%%\r\n' "$quiet" >"$work/uninstall.cmd"
wine cmd /c "$(windows_path "$work/uninstall.cmd")" >/dev/null 2>&1 || fail "the quiet uninstall string failed"
[ -z "$(listed)" ] || fail "still listed after its quiet uninstall: $(listed)"
for bundle in "$WINEPREFIX/drive_c/Program Files/Common Files/VST3/$product.vst3" "$WINEPREFIX/drive_c/Program Files/Common Files/CLAP/$product.clap"; do
    [ ! -e "$bundle" ] || fail "its quiet uninstall left $bundle"
done
# The kept copy ran the uninstall, so it goes at the next restart: listed for it, or gone.
if [ -e "$kept" ]; then
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' \
        | grep -qF "Quorvane" || fail "the kept installer is neither gone nor left for the restart"
fi

# A person's way out: Programs and Features' Uninstall, which runs the uninstall string: the
# window, in uninstall mode with what is installed selected, where one press of INSTALL (reading
# UNINSTALL), by Shift+Tab and Return, removes it and shows how it went.
qv 0 "${run[@]}" --install all
[ -n "$(listed)" ] || fail "not listed after installing again"
# The prefix's session began without a display; it begins again with one, as after a restart,
# which must leave the kept copy that the install put back after the uninstall above.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
DISPLAY=$display wine uninstaller --remove "$key" >/dev/null 2>&1 &
on_exit "wineserver -k 2>/dev/null || true"
# wine uninstaller may end once it has started the string, so the window is awaited by itself,
# and found once more, since some platforms replace the first one they make.
DISPLAY=$display await_window qv_installer >/dev/null
sleep 1
window=$(DISPLAY=$display await_window qv_installer)
[ -e "$kept" ] || fail "the restart after an uninstall and a new install removed the kept installer"
if [ -z "$window" ]; then
    fail "wine uninstaller --remove opened no window"
else
    export DISPLAY=$display
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    xdotool mousemove 0 0
    xdotool key --delay 150 shift+Tab Return
    for _ in $(seq 100); do [ -z "$(listed)" ] && break; sleep 0.2; done
    [ -z "$(listed)" ] || fail "still listed after uninstalling from the window: $(listed)"
    [ ! -e "$WINEPREFIX/drive_c/Program Files/Common Files/VST3/$product.vst3" ] || fail "the window opened to uninstall left the VST3"
    unset DISPLAY
fi
finish
