#!/usr/bin/env python3
"""Writes the format archives (every .zip in STAND_IN_DIR) again into OUT_DIR, the first one in
name order with FILES small files of 64 bytes to 2 KB added below its bundle, spread over FOLDERS
folders of which every tenth lies 20 deep, deflated, as a maker's sample or preset library makes
them; the other archives as they are.

usage: many_files_payload.py STAND_IN_DIR OUT_DIR FILES FOLDERS
"""
import os
import random
import shutil
import sys
import zipfile


def main():
    stand_ins, out, files, folders = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    os.makedirs(out, exist_ok=True)
    archives = sorted(name for name in os.listdir(stand_ins) if name.endswith(".zip"))
    for archive in archives[1:]:
        shutil.copyfile(os.path.join(stand_ins, archive), os.path.join(out, archive))
    rng = random.Random(42)
    with zipfile.ZipFile(os.path.join(stand_ins, archives[0])) as source:
        infos = source.infolist()
        top = infos[0].filename.replace("/", "\\").split("\\")[0]
        with zipfile.ZipFile(os.path.join(out, archives[0]), "w", zipfile.ZIP_DEFLATED, allowZip64=True) as zip_out:
            for info in infos:
                zip_out.writestr(info, source.read(info))
            paths = []
            for f in range(folders):
                depth = 20 if f % 10 == 0 else 2
                paths.append("\\".join([top, "Contents", "Resources"] + ["Level %d" % d for d in range(depth - 2)] + ["Bank %04d" % f]))
            for n in range(files):
                size = rng.randint(64, 2048)
                words = b"".join(b"p%d=%0.6f\n" % (rng.randint(0, 400), rng.random()) for _ in range(size // 12 + 1))[:size]
                info = zipfile.ZipInfo("%s\\Preset %06d.txt" % (paths[n % folders], n), date_time=(2026, 11, 20, 14, 32, 10))
                info.compress_type = zipfile.ZIP_DEFLATED
                zip_out.writestr(info, words, compresslevel=1)


if __name__ == "__main__":
    main()
