#!/usr/bin/env bash
# Configures and builds the one build tree that run.sh and test.sh share.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${KX_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
