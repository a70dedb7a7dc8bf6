#!/usr/bin/env bash
# ./run.sh ARGS...: installs what is missing, builds, runs zorvalen ARGS.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh" >&2
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target zorvalen >&2
exec "$build/app/zorvalen" "$@"
