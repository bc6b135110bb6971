#!/usr/bin/env python3
"""Writes the format archives (every .zip in STAND_IN_DIR) again, of about TOTAL_MB megabytes in
all: the stand-in archives' entries, plus sample content in each folder bundle the way
instruments carry it, half incompressible module-like data (stored) and half 16-bit PCM
(deflated).

usage: large_payload.py STAND_IN_DIR OUT_DIR TOTAL_MB
"""
import math
import os
import struct
import sys
import zipfile

MB = 1 << 20
FILE_MB = (48, 16)          # alternately: one entry streamed, one decoded whole


def pcm(size, seed):
    """A second of a decaying tone, repeated: compresses about as well as recorded samples."""
    second = b"".join(struct.pack("<h", int(12000 * math.exp(-i / 20000) * math.sin(i * (0.05 + seed * 0.001))))
                      for i in range(44100))
    return (second * (size // len(second) + 1))[:size]


def main():
    stand_ins, out, total_mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.makedirs(out, exist_ok=True)
    for archive in sorted(name for name in os.listdir(stand_ins) if name.endswith(".zip")):
        with zipfile.ZipFile(os.path.join(stand_ins, archive)) as source:
            entries = [(info, source.read(info)) for info in source.infolist()]
        top = entries[0][0].filename.replace("/", "\\").split("\\")[0]
        target = os.path.join(out, archive)
        with zipfile.ZipFile(target, "w", allowZip64=False) as zip_out:
            for info, data in entries:
                zip_out.writestr(info, data)
            if "\\" not in entries[0][0].filename.replace("/", "\\"):
                continue            # a single-file bundle has nowhere to put samples
            budget, n = total_mb * MB // 2, 0
            while budget > 0:
                size = min(budget, FILE_MB[n % 2] * MB)
                name = "%s\\Samples\\%03d.%s" % (top, n, "bin" if n % 2 == 0 else "pcm")
                info = zipfile.ZipInfo(name, date_time=(2026, 11, 20, 14, 32, 10))
                if n % 2 == 0:
                    info.compress_type = zipfile.ZIP_STORED
                    zip_out.writestr(info, os.urandom(size))
                else:
                    info.compress_type = zipfile.ZIP_DEFLATED
                    zip_out.writestr(info, pcm(size, n), compresslevel=1)
                budget -= size
                n += 1


if __name__ == "__main__":
    main()
