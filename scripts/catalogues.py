#!/usr/bin/env python3
"""Checks the window's translations and compiles them into the executable.

The messages are what the sources pass to tr(), extracted by xgettext into a template. Each
catalogue (one gettext .po file per language in PO_DIR) must translate every one of them, keep
its placeholders ({1}, {2}...), hold no control characters, and pass msgfmt --check; any fault
fails the build, naming the file and the message. The result is a C++ source of sorted tables,
and, for the CJK fonts' subsets, the characters each of those languages uses.

usage: catalogues.py --po-dir DIR --pot OUT.pot --cpp OUT.cpp --characters OUT_DIR [--text CODE=FILE]... SOURCE...
(--text: more text a CJK language's window shows, the maker's licence in it, whose characters its
font must hold too)
"""
import argparse
import os
import re
import subprocess
import sys

# The catalogues carried, as the code names their languages (Language in text/Language.h).
LANGUAGES = [
    ("de", "german"),
    ("fr", "french"),
    ("es", "spanish"),
    ("it", "italian"),
    ("pt_BR", "brazilianPortuguese"),
    ("ja", "japanese"),
    ("zh_CN", "simplifiedChinese"),
]
# The languages drawn with a CJK font, whose characters its subset must hold.
CJK = {"ja", "zh_CN"}

PLACEHOLDER = re.compile(r"\{[0-9]+\}")
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


class Fault(Exception):
    pass


def unquote(text, where):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise Fault(f"{where}: not a quoted string: {text}")
    out, i, body = [], 0, text[1:-1]
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body) or body[i + 1] not in ESCAPES:
                raise Fault(f"{where}: an escape gettext does not know: {body[i:i + 2]}")
            out.append(ESCAPES[body[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_po(path):
    """The entries of a .po file as (msgid, msgstr, flags, line), its header and obsolete ones left out."""
    entries, entry, field = [], None, None

    def close():
        if entry is not None and "msgid" in entry:
            entries.append(entry)

    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        where = f"{path}:{number}"
        if not line:
            close()
            entry, field = None, None
            continue
        if line.startswith("#~"):
            continue
        if entry is None:
            entry = {"flags": set(), "line": number}
        if line.startswith("#,"):
            entry["flags"].update(flag.strip() for flag in line[2:].split(","))
        elif line.startswith("#"):
            continue
        elif line.startswith('"'):
            if field is None:
                raise Fault(f"{where}: a string outside any field")
            entry[field] += unquote(line, where)
        else:
            keyword, _, rest = line.partition(" ")
            if keyword not in ("msgctxt", "msgid", "msgstr", "msgid_plural") and not keyword.startswith("msgstr["):
                raise Fault(f"{where}: a line gettext does not know: {line}")
            if keyword in ("msgctxt", "msgid_plural") or keyword.startswith("msgstr["):
                raise Fault(f"{where}: {keyword} is not used by these catalogues")
            if "msgid" in entry and keyword == "msgid":
                raise Fault(f"{where}: a msgid without a msgstr before it")
            field = keyword
            entry[field] = unquote(rest.strip(), where)
    close()
    return [e for e in entries if e["msgid"] != ""]


def control_characters(text, allowed):
    bad = []
    for c in text:
        o = ord(c)
        if (o < 0x20 and c not in allowed) or 0x7F <= o <= 0x9F or 0x202A <= o <= 0x202E or 0x2066 <= o <= 0x2069:
            bad.append(f"U+{o:04X}")
    return bad


def check_catalogue(path, messages):
    """The catalogue's translations by message, or a Fault naming every problem in it."""
    problems = []
    entries = read_po(path)
    checked = subprocess.run(["msgfmt", "--check", "-o", os.devnull, path], capture_output=True, text=True)
    if checked.returncode != 0:
        problems.append(f"{path}: msgfmt --check refuses it:\n{checked.stderr.strip()}")
    translations = {}
    for e in entries:
        msgid, msgstr = e["msgid"], e.get("msgstr", "")
        shown = f'{path}:{e["line"]}: "{msgid}"'
        if msgid in translations:
            problems.append(f"{shown}: translated twice")
        if "fuzzy" in e["flags"]:
            problems.append(f"{shown}: marked fuzzy, so not yet translated")
        elif msgstr == "":
            problems.append(f"{shown}: not translated")
        elif sorted(set(PLACEHOLDER.findall(msgid))) != sorted(set(PLACEHOLDER.findall(msgstr))):
            problems.append(f"{shown}: its placeholders {sorted(set(PLACEHOLDER.findall(msgid)))} are not kept "
                            f"(the translation has {sorted(set(PLACEHOLDER.findall(msgstr)))})")
        else:
            bad = control_characters(msgstr, "\n" if "\n" in msgid else "")
            if bad:
                problems.append(f"{shown}: the translation holds control characters ({', '.join(bad)})")
        translations[msgid] = msgstr
    for msgid in messages:
        if msgid not in translations:
            problems.append(f'{path}: "{msgid}": no translation (the message is new: add it)')
    for msgid in translations:
        if msgid not in messages:
            print(f'{path}: "{msgid}": no longer a message of the window; its translation is left out',
                  file=sys.stderr)
    if problems:
        raise Fault("\n".join(problems))
    return {m: translations[m] for m in messages}


def extract(sources, pot):
    made = subprocess.run(["xgettext", "--language=C++", "--from-code=UTF-8", "--keyword=tr:1", "--sort-output",
                           "--no-wrap", "-o", pot] + sources, capture_output=True, text=True)
    if made.returncode != 0:
        raise Fault(f"xgettext could not read the messages:\n{made.stderr.strip()}")
    if not os.path.exists(pot):
        return []       # xgettext writes nothing when it finds no message
    return sorted({e["msgid"] for e in read_po(pot)}, key=lambda m: m.encode("utf-8"))


def literal(text):
    """A C++ string literal of the UTF-8 bytes, in ASCII: octal escapes never run into what follows."""
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c == "\\" or c == '"':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F and c != "?":
            out.append(c)
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def write_cpp(path, messages, catalogues):
    lines = ["// Made by scripts/catalogues.py from resources/languages: not to be edited.", "",
             '#include "Catalogue.h"', "", "namespace", "{"]

    def table(name, pairs):
        lines.append(f"const CatalogueEntry {name}[] = {{")
        for english, translated in pairs:
            lines.append(f"    {{ {literal(english)}, {literal(translated)} }},")
        if not pairs:
            lines.append("    { nullptr, nullptr },")
        lines.append("};")

    table("messages", [(m, m) for m in messages])
    for code, name in LANGUAGES:
        table(name, [(m, catalogues[code][m]) for m in messages])
    lines += ["} // namespace", "", "Catalogue catalogueOf (Language language)", "{", "    switch (language)", "    {"]
    for code, name in LANGUAGES:
        lines.append(f"        case Language::{name}: return {{ {name}, {len(messages)} }};")
    lines += ["        case Language::english:", "        case Language::pseudo:", "            break;", "    }",
              "    return {};", "}", "", "Catalogue allMessages()", "{", f"    return {{ messages, {len(messages)} }};", "}", ""]
    text = "\n".join(lines)
    if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--po-dir", required=True)
    parser.add_argument("--pot", required=True)
    parser.add_argument("--cpp", required=True)
    parser.add_argument("--characters", required=True)
    parser.add_argument("--text", action="append", default=[])
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()
    try:
        messages = extract(args.sources, args.pot)
        catalogues, problems = {}, []
        for code, _ in LANGUAGES:
            try:
                catalogues[code] = check_catalogue(os.path.join(args.po_dir, code + ".po"), messages)
            except (Fault, OSError) as fault:
                problems.append(str(fault))
        if problems:
            raise Fault("\n".join(problems))
    except Fault as fault:
        print(f"catalogues: {fault}", file=sys.stderr)
        return 1
    write_cpp(args.cpp, messages, catalogues)
    os.makedirs(args.characters, exist_ok=True)
    for code in CJK:
        # With the Latin letters and punctuation of outside text (a holder's name, a path) and
        # the maker's licence, which the face draws too.
        used = set(chr(c) for c in list(range(0x20, 0x7F)) + list(range(0xA0, 0x180)) + list(range(0x2010, 0x2028))
                   + list(range(0x2030, 0x203B)) + [0x20AC, 0x2122])
        for translated in catalogues[code].values():
            used.update(translated)
        for given in args.text:
            language, _, path = given.partition("=")
            if language == code:
                with open(path, encoding="utf-8") as f:
                    used.update(c for c in f.read() if c >= " ")
        with open(os.path.join(args.characters, code + ".txt"), "w", encoding="utf-8") as f:
            f.write("".join(sorted(used)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
