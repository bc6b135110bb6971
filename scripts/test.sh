#!/usr/bin/env bash
# Sets up, builds both targets and runs every test: the native tests, and the Windows tests
# under Wine. Everything runs on a virtual X display.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paths.sh"

"$here/setup.sh"
"$here/build.sh" all

for target in linux windows; do
    echo "== $target tests"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$QV_BUILD_ROOT/$target" --output-on-failure --no-tests=error
done
