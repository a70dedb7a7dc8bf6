#!/bin/sh
# Times the 1,000,000-cell chain (A2=A1+1, ...) recalculated after its head
# changes, here (recalc_bench) and in HyperFormula (installed from npm into a
# folder of its own), in the same run, and prints both and the ratio.
# Usage: bench/chain_vs_hyperformula.sh [build folder with ZORV_BENCH=ON, Release]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
hf_dir=$here/build/hyperformula
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON >/dev/null
cmake --build "$build" --target recalc_bench >/dev/null
if [ ! -d "$hf_dir/node_modules/hyperformula" ]; then
    mkdir -p "$hf_dir"
    (cd "$hf_dir" && { [ -f package.json ] || npm init -y >/dev/null; } && npm install --no-audit --no-fund hyperformula >/dev/null)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/recalc_bench" --benchmark_filter=BM_ChainAfterHeadChange --benchmark_format=csv >"$work/ours.csv" 2>/dev/null
ours_ms=$(awk -F, '/BM_ChainAfterHeadChange/ {print $3}' "$work/ours.csv")
node --max-old-space-size=8192 "$here/bench/chain_hyperformula.js" "$hf_dir" >"$work/hf.txt"
hf_ms=$(awk '/^change_ms/ {print $2}' "$work/hf.txt")
hf_last=$(awk '/^last/ {print $2}' "$work/hf.txt")
[ "$hf_last" = 1000001 ] || { echo "HyperFormula read $hf_last in the last cell, expected 1000001" >&2; exit 1; }
printf 'recalc_bench chain after head change: %.1f ms\nHyperFormula setCellContents + getCellValue: %.1f ms\nratio (HyperFormula / ours): %.1f\n' \
    "$ours_ms" "$hf_ms" "$(echo "$hf_ms / $ours_ms" | bc -l)"
