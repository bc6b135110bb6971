#!/usr/bin/env python3
"""Writes the format archives (every .zip in STAND_IN_DIR) again into OUT_DIR, the first one's
largest entry, its module, grown to MODULE_MB megabytes, as a maker's product with one very large
module ships it; the other archives as they are. The module is incompressible data, stored; or,
with "compressible", data that deflates to about two thirds, as machine code does, deflated.

usage: big_module_payload.py STAND_IN_DIR OUT_DIR MODULE_MB [compressible]
"""
import os
import shutil
import sys
import zipfile

# Five random bits in each byte: deflate's Huffman codes take it to about 5/8 of its size.
FIVE_BITS = bytes(0x40 | (b & 0x1F) for b in range(256))

MB = 1 << 20


def main():
    stand_ins, out, module_mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
    compressible = sys.argv[4:] == ["compressible"]
    os.makedirs(out, exist_ok=True)
    archives = sorted(name for name in os.listdir(stand_ins) if name.endswith(".zip"))
    for archive in archives[1:]:
        shutil.copyfile(os.path.join(stand_ins, archive), os.path.join(out, archive))
    with zipfile.ZipFile(os.path.join(stand_ins, archives[0])) as source:
        infos = source.infolist()
        module = max(infos, key=lambda info: info.file_size)
        with zipfile.ZipFile(os.path.join(out, archives[0]), "w", allowZip64=True, compresslevel=1) as zip_out:
            for info in infos:
                data = source.read(info)
                if info is module:
                    info.compress_type = zipfile.ZIP_DEFLATED if compressible else zipfile.ZIP_STORED
                    with zip_out.open(info, "w", force_zip64=True) as entry:
                        entry.write(data)
                        left = module_mb * MB - len(data)
                        while left > 0:
                            chunk = os.urandom(min(left, 64 * MB))
                            if compressible:
                                chunk = chunk.translate(FIVE_BITS)
                            entry.write(chunk)
                            left -= len(chunk)
                else:
                    zip_out.writestr(info, data)


if __name__ == "__main__":
    main()
