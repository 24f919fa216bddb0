#!/usr/bin/env bash
# Configures (once) and builds a CMake preset: dev (default), release, asan, tsan, fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
if [ ! -f "build/$preset/build.ninja" ]; then
  cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" -j "$(nproc)"
