#!/usr/bin/env bash
# Sets everything up, builds the engine and runs the demo game.
# Extra arguments go to the engine, e.g. --headless --frames 120.
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the demo runs headless for five seconds
# of game time with its log on standard error and writes its last frame to
# build/demo-frame.png, so the command works on any machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMIRA_TESTS=OFF >/dev/null
cmake --build build/release --target velmira velmira-pack velmira-script

args=("$@")
if [ ${#args[@]} -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo: no display found; running the demo headless (velmira --headless --frames 300 --log -)" >&2
  echo "run-demo: its last frame goes to build/demo-frame.png" >&2
  args=(--headless --frames 300 --log - --screenshot 300:build/demo-frame.png)
fi
exec build/release/velmira "${args[@]}" demo
