#!/usr/bin/env bash
# The window in each of its languages, on a real display: started as a user's system starts it
# (natively --language CODE; under Wine with the system's language set, LANG, from a locale
# compiled for the test), its main screen, licence and support panels and a failure panel saved as screenshots at
# 1000 pixels, and the main screen read back with tesseract in that language: its version line
# must be in the language's words.
# usage: languages.sh NAME SCREENSHOT_DIR native|wine COMMAND...
set -euo pipefail
name=$1 shots=$2 how=$3
shift 3
source "$(dirname "$0")/lib.sh"
mkdir -p "$shots"
fresh_prefix
export TMPDIR="$work"
openbox --sm-disable >/dev/null 2>&1 & wm=$!
on_exit 'kill "$wm" 2>/dev/null'
for _ in $(seq 40); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.25; done

# code | the system's locale for it | tesseract's language | a word of its version line
languages=(
    'en|en_US.UTF-8|eng|Version'
    'de|de_DE.UTF-8|deu|für'
    'fr|fr_FR.UTF-8|fra|pour'
    'es|es_ES.UTF-8|spa|Versión'
    'it|it_IT.UTF-8|ita|Versione'
    'pt-BR|pt_BR.UTF-8|por|Versão'
    'ja|ja_JP.UTF-8|jpn|バージョン'
    'zh-CN|zh_CN.UTF-8|chi_sim|版本'
    'qps-ploc|-|-|-'
)
export LOCPATH="$work/locale"
mkdir -p "$LOCPATH"

app=
on_exit '[ -n "$app" ] && kill "$app" 2>/dev/null'
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.8; }
away() { xdotool mousemove --window "$window" 500 640; sleep 0.8; }
for row in "${languages[@]}"; do
    IFS='|' read -r code locale ocr word <<<"$row"
    if [ "$how" = wine ] && [ "$locale" != - ]; then
        localedef -i "${locale%.UTF-8}" -f UTF-8 "$LOCPATH/$locale" 2>/dev/null || true
        LANG=$locale LC_ALL= "$@" & app=$!
    else
        "$@" --language "$code" & app=$!
    fi
    window=$(kept_window "$app")
    if [ -z "$window" ]; then fail "$code: no window appeared"; continue; fi
    xdotool windowsize "$window" 1000 1000
    for _ in $(seq 40); do xdotool getwindowgeometry "$window" | grep -q "Geometry: 1000x1000" && break; sleep 0.25; done
    sleep 1
    shot="$shots/${name}_${code}"
    screenshot "$window" "${shot}_main.png"
    click 90 785; away; screenshot "$window" "${shot}_licence.png"
    click 920 55; away
    click 435 785; away; screenshot "$window" "${shot}_support.png"
    click 920 55; away
    # Nothing is installed, so nothing is selected: INSTALL fails, and says why.
    click 910 785; away; screenshot "$window" "${shot}_failure.png"
    xdotool key --window "$window" Return; sleep 0.5
    if [ "$ocr" != - ]; then
        read=$(convert "${shot}_main.png" -crop 1000x120+0+90 -negate -resize 200% - | tesseract - - -l "$ocr" 2>/dev/null | tr '\n' ' ')
        [[ "$read" == *"$word"* ]] || fail "$code: the version line does not read as $ocr: $read"
    fi
    wmctrl -i -c "$(printf "0x%x" "$window")" || true
    for _ in $(seq 60); do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
    wait "$app" || fail "$code: the program ended with code $?"
    app=
done
echo "screenshots: $shots/${name}_*"
finish
