#!/usr/bin/env bash
# Skips to the end of the same 200-page story in Velmira and in ONScripter (a peer engine for
# games of this kind) and prints wall time and peak memory of each, and their ratios.
# Velmira runs headless; ONScripter runs on SDL's dummy video and audio drivers (under Xvfb
# when its SDL has no dummy driver). Usage: bash bench/peers/skip_200_pages.sh [PAGES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
pages=${1:-200}

bash scripts/setup.sh
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
need=()
[ -x /usr/games/onscripter ] || need+=(onscripter)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  echo "peers: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMIRA_TESTS=OFF >/dev/null
cmake --build build/release --target velmira

font=$(fc-match -f '%{file}' 'IPAGothic:lang=ja')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/peers/make_story.py "$work" "$pages" "$font"

# One run: prints "wall-seconds peak-kilobytes cpu-seconds"; fails when the engine fails or
# does not finish.
measure() {
  local log=$1
  shift
  if ! /usr/bin/time -f '%e %M %U %S' -o "$log.time" timeout 600 "$@" >"$log" 2>&1; then
    echo "peers: $1 failed; its output:" >&2
    tail -20 "$log" >&2
    return 1
  fi
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$log.time"
}

read -r v_sec v_kb v_cpu < <(measure "$work/velmira.log" build/release/velmira --headless \
  "$work/velmira")
# Each engine is asked to skip from its first line; the peer shows every page as it skips.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
read -r o_sec o_kb o_cpu < <(measure "$work/onscripter.log" /usr/games/onscripter --root "$work/onscripter")

python3 - "$pages" "$v_sec" "$v_kb" "$v_cpu" "$o_sec" "$o_kb" "$o_cpu" <<'PY'
import sys
pages, v_sec, v_kb, v_cpu, o_sec, o_kb, o_cpu = sys.argv[1], *map(float, sys.argv[2:])
print(f"{pages} pages skipped to the end (start-up included)")
print(f"  velmira     {v_sec:8.2f} s wall  {v_cpu:6.2f} s cpu  {v_kb / 1024:8.1f} MB peak")
print(f"  onscripter  {o_sec:8.2f} s wall  {o_cpu:6.2f} s cpu  {o_kb / 1024:8.1f} MB peak")
print(f"  time: onscripter / velmira = {o_sec / max(v_sec, 0.01):.1f}x wall, "
      f"{o_cpu / max(v_cpu, 0.01):.1f}x cpu (goal at least 10x)")
print(f"  peak memory: velmira / onscripter = {v_kb / o_kb:.2f} (goal below 1)")
PY
