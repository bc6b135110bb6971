#!/usr/bin/env bash
# A supplied payload archive that breaks a rule fails the build, with a message naming the
# archive and the rule. Runs the real payload build (tools/) on a folder of good archives,
# then breaks one archive at a time and builds again.
# usage: bad_payloads.sh TOOLS_SOURCE_DIR GOOD_PAYLOAD_DIR ZIP_PACK
set -euo pipefail
source "$(dirname "$0")/lib.sh"
tools=$1 good=$2 pack=$3
mkdir -p "$work/payloads" "$work/make"

restore() {
    cp "$good"/*.zip "$work/payloads/"
    echo "module bytes" > "$work/make/module.dll"
}
restore
formats=$(IFS=';'; echo "${shipped[*]^^}")
cmake -S "$tools" -B "$work/build" -G Ninja --no-warn-unused-cli -DQV_BUNDLE_NAME="Nimbra 3" -DQV_PRODUCT_VERSION=3.0.14 \
      -DQV_FORMATS="$formats" -DQV_PAYLOAD_DIR="$work/payloads" -DQV_PAYLOAD_OUT="$work/out" >/dev/null
if ! cmake --build "$work/build" >"$work/log" 2>&1; then
    cat "$work/log"
    fail "the good archives do not build"
    finish
fi

m="$work/make/module.dll"
packed() { "$pack" "$work/payloads/$archive" 2026-11-20T14:32:10 "$@"; }
infozip() { (cd "$work/make" && rm -rf "Nimbra 3.clap" && cp module.dll "Nimbra 3.clap" &&
             zip -q "$@" "$work/payloads/$archive" "Nimbra 3.clap"); }

# archive | how it is broken | what the build must say
while IFS='|' read -r archive make message; do
    [ -n "$archive" ] && ships "${archive%.zip}" || continue
    restore
    rm -f "$work/payloads/$archive"
    eval "$make"
    if cmake --build "$work/build" >"$work/log" 2>&1; then
        fail "the build accepted $archive made by: $make"
    elif ! grep -qF "payload $archive" "$work/log" || ! grep -qF -- "$message" "$work/log"; then
        fail "$archive made by: $make; expected \"$message\", the build said: $(grep -i payload "$work/log" | head -n 5)"
    fi
done <<'CASES'
vst3.zip|packed 'Other.vst3\Contents\' "Other.vst3\\x=$m"|entry "Other.vst3\Contents\" does not lie below the top-level name "Nimbra 3.vst3"
clap.zip|packed "Nimbra 3.vst3=$m"|entry "Nimbra 3.vst3" does not lie below the top-level name "Nimbra 3.clap"
aax.zip|packed 'Nimbra 3.aaxplugin\Contents\' "Elsewhere\\evil.dll=$m"|entry "Elsewhere\evil.dll" does not lie below the top-level name "Nimbra 3.aaxplugin"
vst3.zip|packed "\\Nimbra 3.vst3\\x=$m"|entry "\Nimbra 3.vst3\x" is an absolute path
vst3.zip|packed "C:\\Windows\\evil.dll=$m"|entry "C:\Windows\evil.dll" is an absolute path
aax.zip|packed "Nimbra 3.aaxplugin/../../evil.dll=$m"|entry "Nimbra 3.aaxplugin/../../evil.dll" climbs out of its folder with '..'
vst3.zip|packed 'Nimbra 3.vst3\Contents\' "Nimbra 3.vst3\\..\\..\\evil.dll=$m"|entry "Nimbra 3.vst3\..\..\evil.dll" climbs out of its folder with '..'
vst3.zip|packed 'Nimbra 3.vst3\Contents\' "Nimbra 3.vst3\\Contents\\nul.txt=$m"|entry "Nimbra 3.vst3\Contents\nul.txt" names a Windows device ("nul.txt")
aax.zip|packed 'Nimbra 3.aaxplugin\Contents\' "Nimbra 3.aaxplugin\\Contents\\COM1=$m"|entry "Nimbra 3.aaxplugin\Contents\COM1" names a Windows device ("COM1")
vst3.zip|packed "Nimbra 3.vst3\\Contents.\\x=$m"|entry "Nimbra 3.vst3\Contents.\x" has a name ending with a dot or a space
vst3.zip|packed "Nimbra 3.vst3\\x =$m"|entry "Nimbra 3.vst3\x " has a name ending with a dot or a space
aax.zip|packed "Nimbra 3.aaxplugin\\~root\\evil.dll=$m"|entry "Nimbra 3.aaxplugin\~root\evil.dll" has a name starting with '~'
vst3.zip|packed "Nimbra 3.vst3\\a:stream=$m"|entry "Nimbra 3.vst3\a:stream" has a ':' in a name
vst3.zip|packed "Nimbra 3.vst3\\a\\\\b=$m"|entry "Nimbra 3.vst3\a\\b" has an empty or '.' part
vst3.zip|packed "Nimbra 3.vst3\\Contents\\Resources\\casetwin.txt=$m" "Nimbra 3.vst3\\Contents\\Resources\\CaseTwin.txt=$m"|entry "Nimbra 3.vst3\Contents\Resources\CaseTwin.txt" and entry "Nimbra 3.vst3\Contents\Resources\casetwin.txt" name one file on Windows, which does not tell names apart by their case
aax.zip|packed "Nimbra 3.aaxplugin\\Contents\\x64\\Nimbra 3.aaxplugin=$m" "Nimbra 3.aaxplugin\\Contents\\x64\\Nimbra 3.aaxplugin=$m"|entry "Nimbra 3.aaxplugin\Contents\x64\Nimbra 3.aaxplugin" is in the archive twice
clap.zip|head -c 20000 /dev/zero > "$m"; infozip -Z bzip2|the archive uses a compression the installer does not read: entry "Nimbra 3.clap" is packed with bzip2 (method 12); only stored and deflated entries can be installed
clap.zip|infozip -0 -X; dd if=/dev/zero of="$work/payloads/$archive" bs=1 seek=45 count=1 conv=notrunc 2>/dev/null|entry "Nimbra 3.clap" unpacks with a CRC-32 other than the archive's
clap.zip|infozip -P secret|entry "Nimbra 3.clap" is encrypted
aax.zip|head -c 5000 /dev/urandom > "$work/payloads/$archive"|is not a ZIP archive
aax.zip|printf 'PK\005\006\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' > "$work/payloads/$archive"|holds no entries
vst3.zip|head -c $(( $(stat -c %s "$good/vst3.zip") / 2 )) "$good/vst3.zip" > "$work/payloads/$archive"|is not a ZIP archive
CASES

# After all that, the good archives build again.
restore
cmake --build "$work/build" >"$work/log" 2>&1 || fail "good archives no longer build"
finish
