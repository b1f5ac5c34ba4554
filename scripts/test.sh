#!/usr/bin/env bash
# Sets up what is missing, builds and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh" "$@"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
