#!/usr/bin/env bash
# The build's check of the window's catalogues, fed broken ones: each fault fails it, naming the
# file and the message; several at once are all named in one run; the catalogues as they are
# pass, and a run that fails writes no tables.
# usage: catalogues.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
src=$1
sources=("$src"/ui/*.cpp "$src"/ui/*.h "$src"/look/*.cpp "$src"/app/*.cpp)

check() {    # check PO_DIR: runs the build's check, its messages in $work/said, its code returned
    rm -f "$work/out.cpp"
    /usr/bin/python3 "$src/scripts/catalogues.py" --po-dir "$1" --pot "$work/messages.pot" --cpp "$work/out.cpp" \
        --characters "$work/characters" "${sources[@]}" 2>"$work/said"
}

fresh() { rm -rf "$work/po"; cp -r "$src/resources/languages" "$work/po"; }

# One fault at a time: NAME | FILE | python that changes its text (s) | what must be said.
cases=(
    'a message missing|de.po|s = s.replace("msgid \"Close\"\nmsgstr \"Schließen\"\n", "")|de.po: "Close": no translation'
    'a placeholder changed|fr.po|s = s.replace("msgstr \"Installation de {1}\"", "msgstr \"Installation de {2}\"")|fr.po:.*"Installing .1.": its placeholders'
    'a placeholder dropped|it.po|s = s.replace("msgstr \"Seleziona {1}\"", "msgstr \"Seleziona\"")|it.po:.*"Selects .1.": its placeholders'
    'a control character|es.po|s = s.replace("msgstr \"Cerrar\"", "msgstr \"Cer\\trar\"")|es.po:.*"Close": the translation holds control characters \(U\+0009\)'
    'a bidirectional override|pt_BR.po|s = s.replace("msgstr \"Fechar\"", "msgstr \"Fe\u202echar\"")|pt_BR.po:.*"Close": the translation holds control characters \(U\+202E\)'
    'marked fuzzy|ja.po|s = s.replace("msgid \"Close\"", "#, fuzzy\nmsgid \"Close\"")|ja.po:.*"Close": marked fuzzy'
    'left empty|zh_CN.po|s = s.replace("msgstr \"关闭\"", "msgstr \"\"")|zh_CN.po:.*"Close": not translated'
    'a broken string|de.po|s = s.replace("msgstr \"Schließen\"", "msgstr \"Schließen")|de.po:[0-9]+: not a quoted string'
    'a catalogue missing|fr.po|s = None|fr.po'
)
for c in "${cases[@]}"; do
    IFS='|' read -r what file change said <<<"$c"
    fresh
    /usr/bin/python3 - "$work/po/$file" "$change" <<'PY'
import os, sys
path, change = sys.argv[1], sys.argv[2]
s = open(path, encoding="utf-8").read()
before = s
exec(change)
if s is None:
    os.remove(path)
else:
    assert s != before, "the case changed nothing"
    open(path, "w", encoding="utf-8").write(s)
PY
    if check "$work/po"; then
        fail "$what: the check passed"
    else
        grep -Eq "$said" "$work/said" || fail "$what: it did not say /$said/: $(cat "$work/said")"
        [ ! -e "$work/out.cpp" ] || fail "$what: tables were written all the same"
    fi
done

# Every fault at once: one run names each.
fresh
sed -i 's/^msgstr "Fermer"$/msgstr ""/' "$work/po/fr.po"
sed -i 's/^msgstr "Wählt {1} aus"$/msgstr "Wählt aus"/' "$work/po/de.po"
sed -i '/^msgid "EULA"$/,+1d' "$work/po/ja.po"
if check "$work/po"; then
    fail "several faults: the check passed"
else
    for said in 'fr.po:.*"Close": not translated' 'de.po:.*"Selects .1.": its placeholders' 'ja.po: "EULA": no translation'; do
        grep -Eq "$said" "$work/said" || fail "several faults: /$said/ not said in one run: $(cat "$work/said")"
    done
fi

# The catalogues as they are pass, and the tables hold every message.
fresh
check "$work/po" || fail "the carried catalogues were refused: $(cat "$work/said")"
grep -q '"Click to install selected. Shift-click to uninstall selected"' "$work/out.cpp" || fail "a message is missing from the tables"
finish
