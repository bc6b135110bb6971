#!/usr/bin/env bash
# Builds libpng and libjpeg-turbo for x86_64-w64-mingw32 from Debian's own source packages into a
# prefix that later runs reuse. The framework's image loaders link against these instead of their
# own bundled copies, which Debian strips from its JUCE package.
set -euo pipefail

prefix=${1:?usage: mingw_deps.sh PREFIX}
stamp="$prefix/.qv-deps-1"
[ -f "$stamp" ] && exit 0

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Unpacked with Debian's patches applied, as Debian builds them.
if ! apt-get source libpng1.6 libjpeg-turbo >source.log 2>&1; then
    cat source.log >&2
    echo "mingw_deps.sh: apt-get source failed (is there a deb-src entry? scripts/setup.sh adds one)" >&2
    exit 1
fi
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

touch "$stamp"
