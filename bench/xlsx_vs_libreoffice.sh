#!/bin/sh
# Times read_xlsx on the 100,000 x 10 benchmark workbook and LibreOffice
# headless converting the same file to CSV, and prints both and the ratio.
# Usage: bench/xlsx_vs_libreoffice.sh [build folder with ZORV_BENCH=ON, Release]
set -eu
build=${1:-build/xr-bench}
here=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON >/dev/null
cmake --build "$build" --target xlsx_read_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ZORV_XLSX_BENCH_OUT="$work/bench.xlsx" "$build/bench/xlsx_read_bench" --benchmark_format=csv >"$work/ours.csv" 2>/dev/null
ours_ms=$(awk -F, '/BM_ReadXlsx100kRows/ {print $3}' "$work/ours.csv")
start=$(date +%s.%N)
soffice --headless --convert-to csv --outdir "$work" "$work/bench.xlsx" >/dev/null 2>&1
end=$(date +%s.%N)
lo_ms=$(echo "($end - $start) * 1000" | bc -l)
printf 'read_xlsx: %.1f ms\nLibreOffice --convert-to csv: %.1f ms\nratio (LibreOffice / read_xlsx): %.1f\n' \
    "$ours_ms" "$lo_ms" "$(echo "$lo_ms / $ours_ms" | bc -l)"
