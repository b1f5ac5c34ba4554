#!/usr/bin/env bash
# Sets up what is missing, builds and starts the program; arguments go to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh"
exec "$build/bin/kelvane" "$@"
