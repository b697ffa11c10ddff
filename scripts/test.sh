#!/usr/bin/env bash
# Sets everything up and runs the whole test suite:
#   1. the unit and end-to-end tests, built with AddressSanitizer and UBSan (g++);
#   2. a short run of every fuzz target (clang + libFuzzer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMIRA_SANITIZE=ON >/dev/null
cmake --build build/asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j2

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMIRA_FUZZ=ON -DVELMIRA_TESTS=OFF -DVELMIRA_BENCH=OFF >/dev/null
cmake --build build/fuzz
ctest --test-dir build/fuzz --output-on-failure -j2
