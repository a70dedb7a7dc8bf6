#!/usr/bin/env bash
# The libFuzzer targets of fuzz/, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz (the normal build is not touched).
#   scripts/fuzz.sh build                 build the targets (installs clang first)
#   scripts/fuzz.sh ci [SECONDS]          every target on its seed corpus for SECONDS
#                                         (default 10), all at once; any finding fails
#   scripts/fuzz.sh run TARGET [ARGS...]  one target on its corpus, libFuzzer ARGS appended
# Findings (crash-*, leak-*, timeout-*, oom-*) land in build/fuzz/findings/TARGET/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
clang_version=19  # Debian's clang-14 cannot compile a lambda capturing a structured binding

# Longest input each target is given: enough for its seeds and a little more.
declare -A max_len=(
  [zip_reader]=131072 [xml_reader]=16384 [detect]=65536 [open_bytes]=262144
  [formula]=1024 [number_format]=256 [typed_input]=256 [mcp_message]=4096
)
targets=(zip_reader xml_reader detect open_bytes formula number_format typed_input mcp_message)

install_clang() {
  local packages=("clang-$clang_version" "libclang-rt-$clang_version-dev") missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build_targets() {
  install_clang
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_FUZZ=ON -DZORV_BENCH=OFF \
    -DCMAKE_C_COMPILER="clang-$clang_version" -DCMAKE_CXX_COMPILER="clang++-$clang_version" >/dev/null
  local jobs
  jobs="$(nproc)"
  [ "$jobs" -gt 16 ] && jobs=16
  cmake --build "$build" -j"$jobs" --target "${targets[@]/#/zorv_fuzz_}"
}

symbolizer="/usr/lib/llvm-$clang_version/bin/llvm-symbolizer"
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# run_target TARGET WORKDIR ARGS...: the target on a scratch corpus seeded from the
# repository's, so the kept corpus only changes when someone adds to it on purpose.
run_target() {
  local target="$1" work="$2"
  shift 2
  local findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  "$build/fuzz/zorv_fuzz_$target" "$work" "$root/fuzz/corpus/$target" \
    -max_len="${max_len[$target]}" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$@"
}

case "${1:-}" in
  build)
    build_targets
    ;;
  ci)
    seconds="${2:-10}"
    build_targets
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    declare -A pids
    for t in "${targets[@]}"; do
      run_target "$t" "$scratch/$t" -max_total_time="$seconds" >"$scratch/$t.log" 2>&1 &
      pids[$t]=$!
    done
    failed=()
    for t in "${targets[@]}"; do
      wait "${pids[$t]}" || failed+=("$t")
    done
    for t in "${failed[@]}"; do
      echo "=== fuzz target $t found a fault (inputs in build/fuzz/findings/$t/):"
      tail -n 60 "$scratch/$t.log"
    done
    if [ ${#failed[@]} -gt 0 ]; then
      echo "fuzzing failed: ${failed[*]}"
      exit 1
    fi
    echo "fuzzing: ${#targets[@]} targets ran ${seconds}s each without a finding"
    ;;
  run)
    target="${2:?target name}"
    shift 2
    [ -x "$build/fuzz/zorv_fuzz_$target" ] || build_targets
    run_target "$target" "$build/corpus/$target" "$@"
    ;;
  *)
    sed -n '2,8p' "${BASH_SOURCE[0]}"
    exit 2
    ;;
esac
