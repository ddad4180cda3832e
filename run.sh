#!/usr/bin/env bash
# Installs what is missing, builds Kestrix and starts it with the given files.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
exec "${KX_BUILD_DIR:-build}/bin/kestrix" "$@"
