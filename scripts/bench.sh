#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them all (or those named, e.g. charset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMIRA_TESTS=OFF >/dev/null
cmake --build build/release
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for b in build/release/bench/bench_*; do names+=("$(basename "$b" | sed 's/^bench_//')"); done
fi
for n in "${names[@]}"; do
  echo "== $n"
  "build/release/bench/bench_$n"
done
