#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need, and builds the
# Windows target's libpng, libjpeg and libdeflate once. Safe to run again: it only does what is missing.
# usage: setup.sh [--packages-only]   (the libraries are then left to scripts/mingw_deps.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paths.sh"

packages=(
    # native build
    cmake ninja-build g++ pkg-config juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxext-dev libpng-dev libjpeg-dev zlib1g-dev libdeflate-dev
    # icons and the stand-in payloads
    librsvg2-bin icoutils
    # Windows cross-build, and Debian's sources for its libraries
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev
    # running and testing: a virtual display, Wine, screenshots, independent file tools
    xvfb xauth xdotool openbox wmctrl imagemagick wine wine64 unzip zip libarchive-tools libimage-exiftool-perl jq python3-jsonschema python3-yaml libgtest-dev
    # signing the Windows executable (keys in tokens through OpenSSL's PKCS#11 engine), and the
    # test's throwaway certificates, SoftHSM2 token and time-stamp authority
    osslsigncode openssl libengine-pkcs11-openssl softhsm2 opensc python3
    # the fuzz test
    clang libclang-rt-14-dev
    # the window's languages: the catalogues checked and compiled, the CJK font cut down, and the
    # tests' own locales and reading back of their screenshots
    gettext fonts-noto-cjk python3-fonttools locales tesseract-ocr tesseract-ocr-deu tesseract-ocr-fra
    tesseract-ocr-spa tesseract-ocr-ita tesseract-ocr-por tesseract-ocr-jpn tesseract-ocr-chi-sim
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

# apt-get source needs a deb-src entry for the archive the machine already installs from.
src_list=/etc/apt/sources.list.d/qv-installer-deb-src.sources
need_update=0
if [ ! -f "$src_list" ]; then
    uri=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    as_root tee "$src_list" >/dev/null <<SOURCES
Types: deb-src
URIs: ${uri:-http://deb.debian.org/debian}
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    need_update=1
fi

if [ "${#missing[@]}" -gt 0 ] || [ "$need_update" -eq 1 ]; then
    as_root apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "${1:-}" = --packages-only ] && exit 0
if [ ! -f "$QV_MINGW_PREFIX/.qv-deps-1" ]; then
    echo "Building libpng and libjpeg-turbo for Windows into $QV_MINGW_PREFIX"
fi
"$here/mingw_deps.sh" "$QV_MINGW_PREFIX"
