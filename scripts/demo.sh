#!/usr/bin/env bash
# Builds the program and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B out/release -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build out/release -j "$(nproc 2>/dev/null || echo 2)"
exec scripts/demo-run.sh out/release
