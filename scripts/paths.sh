# Shared by the scripts: where things are.
QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV_BUILD_ROOT=${QV_BUILD_ROOT:-$QV_ROOT/build}
# Built once per machine and reused by every checkout.
QV_MINGW_PREFIX=${QV_MINGW_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/qv_installer/mingw-w64-x86_64}
