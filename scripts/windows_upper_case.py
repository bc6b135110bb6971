#!/usr/bin/env python3
"""Writes readers/WindowsUpperCase.inc: how NTFS upper-cases a UTF-16 code unit when it compares
names, as runs of code points that map by one offset. NTFS's table is Unicode's simple upper-case
mapping of the Basic Multilingual Plane; a letter whose upper case is more than one letter (the
German sharp s), or lies beyond that plane, maps to itself, and so do surrogates.

usage: scripts/windows_upper_case.py > readers/WindowsUpperCase.inc
"""
import sys
import unicodedata


def mappings():
    for code in range(0x10000):
        if 0xD800 <= code <= 0xDFFF:
            continue
        upper = chr(code).upper()
        if len(upper) == 1 and ord(upper) != code and ord(upper) < 0x10000:
            yield code, ord(upper) - code


def runs(pairs):
    """Runs of (first, last, stride, offset): every stride-th code point from first to last maps
    by offset, and none between them does."""
    pairs = list(pairs)
    i = 0
    while i < len(pairs):
        first, offset = pairs[i]
        stride = pairs[i + 1][0] - first if i + 1 < len(pairs) and pairs[i + 1][1] == offset else 1
        if stride not in (1, 2):
            stride = 1
        j = i
        while j + 1 < len(pairs) and pairs[j + 1][1] == offset and pairs[j + 1][0] - pairs[j][0] == stride:
            j += 1
        yield first, pairs[j][0], stride if j > i else 1, offset
        i = j + 1


def main():
    out = sys.stdout
    out.write("// Written by scripts/windows_upper_case.py from Unicode %s; run it again, do not edit.\n"
              % unicodedata.unidata_version)
    out.write("// { first, last, stride, offset }: every stride-th code point from first to last upper-cases to itself + offset.\n")
    for first, last, stride, offset in runs(mappings()):
        out.write("{ 0x%04X, 0x%04X, %d, %d },\n" % (first, last, stride, offset))


if __name__ == "__main__":
    main()
