#!/usr/bin/env bash
# Builds libpng, libjpeg-turbo and libdeflate for x86_64-w64-mingw32 from Debian's own source
# packages into a prefix that later runs reuse. The framework's image loaders link against the
# first two instead of their own bundled copies, which Debian strips from its JUCE package; the
# installer decodes its archives with libdeflate. Each library has its own stamp, so adding one
# does not rebuild the others.
set -euo pipefail

prefix=${1:?usage: mingw_deps.sh PREFIX}
images_stamp="$prefix/.qv-deps-1"
deflate_stamp="$prefix/.qv-deflate-1"
[ -f "$images_stamp" ] && [ -f "$deflate_stamp" ] && exit 0

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Unpacked with Debian's patches applied, as Debian builds them.
fetch() {
    if ! apt-get source "$@" >source.log 2>&1; then
        cat source.log >&2
        echo "mingw_deps.sh: apt-get source failed (is there a deb-src entry? scripts/setup.sh adds one)" >&2
        exit 1
    fi
}

if [ ! -f "$deflate_stamp" ]; then
    fetch libdeflate
    deflate_src=$(find . -maxdepth 1 -type d -name 'libdeflate-*' | head -n 1)
    [ -n "$deflate_src" ]
    # Debian 12's libdeflate (1.14) builds with a plain Makefile; its library is a handful of C
    # files, compiled here the way that Makefile compiles them.
    mkdir -p deflate-build "$prefix/lib" "$prefix/include"
    for source in "$deflate_src"/lib/*.c "$deflate_src"/lib/x86/*.c; do
        x86_64-w64-mingw32-gcc-posix -O2 -fomit-frame-pointer -std=c99 -I"$deflate_src" -DLIBDEFLATE_STATIC \
            -c "$source" -o "deflate-build/$(basename "$source" .c).o"
    done
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libdeflate.a" deflate-build/*.o
    cp "$deflate_src/libdeflate.h" "$prefix/include/"
    touch "$deflate_stamp"
fi
[ -f "$images_stamp" ] && exit 0

fetch libpng1.6 libjpeg-turbo
png_src=$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
jpeg_src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
[ -n "$png_src" ] && [ -n "$jpeg_src" ]

toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
common=(-G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix")

cmake -S "$jpeg_src" -B jpeg-build "${common[@]}" \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
cmake --build jpeg-build --target install >/dev/null
# Debian's libjpeg-dev ships the internal header too; the framework defines JPEG_INTERNALS,
# which makes jpeglib.h include it.
cp "$jpeg_src/jpegint.h" "$prefix/include/"

cmake -S "$png_src" -B png-build "${common[@]}" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
cmake --build png-build --target install >/dev/null

# libjpeg-turbo's Windows jconfig.h declares `boolean` only when the Windows RPC headers have not
# been read yet. The framework includes jpeglib.h inside a namespace after those headers and then
# names that namespace's `boolean`, so the typedef has to be made every time. Redeclaring the same
# typedef is harmless where rpcndr.h already made it at global scope.
sed -i '/#ifndef __RPCNDR_H__/{N;N;s/#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
    "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

touch "$images_stamp"
