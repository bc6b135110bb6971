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
command_line_test "$@"

listed() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -F "$product" || true; }
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\'"$key"
value() { wine reg query "$entry" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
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
cmp -s "$kept" "${run[1]}" || fail "the kept installer is not this one"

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

# A person's way out: Programs and Features' Uninstall, which runs the uninstall string.
qv 0 "${run[@]}" --install all
[ -n "$(listed)" ] || fail "not listed after installing again"
wine uninstaller --remove "$key" >/dev/null 2>&1 || fail "wine uninstaller --remove failed"
for _ in $(seq 50); do [ -z "$(listed)" ] && break; sleep 0.2; done
[ -z "$(listed)" ] || fail "still listed after wine uninstaller --remove: $(listed)"
[ ! -e "$WINEPREFIX/drive_c/Program Files/Common Files/VST3/$product.vst3" ] || fail "wine uninstaller --remove left the VST3"
finish
