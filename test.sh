#!/usr/bin/env bash
# ./test.sh [--asan]: installs what is missing, builds, runs the whole suite.
# --asan builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build/test"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_SANITIZE=OFF)
if [ "${1:-}" = "--asan" ]; then
  build="$root/build/asan"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DZORV_SANITIZE=ON -DZORV_BENCH=OFF)
  shift
fi
cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
