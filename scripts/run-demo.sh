#!/usr/bin/env bash
# Sets everything up, builds the engine and runs the demo game.
# Extra arguments go to the engine, e.g. --headless --frames 120.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMIRA_TESTS=OFF >/dev/null
cmake --build build/release --target velmira velmira-pack velmira-script
exec build/release/velmira "$@" demo
