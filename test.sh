#!/usr/bin/env bash
# Installs what is missing, builds Kestrix and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
cd "${KX_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)"
