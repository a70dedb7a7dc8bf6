#!/bin/sh
# Side by side in one run: `zorvalen get` of one cell of the 100,000 x 10
# workbook (written by LibreOffice: numbers, shared strings, four formula
# columns) against LibreOffice headless converting the same file to CSV.
# Wall time and peak memory of each come from /usr/bin/time -v; the best of
# RUNS runs (default 3) is printed with the ratios. The workbook is made once
# (openpyxl, then saved again by LibreOffice) and kept in the build folder.
# Usage: bench/xlsx_vs_libreoffice.sh [Release build folder]
set -eu
build=${1:-build/release}
runs=${RUNS:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zorvalen >/dev/null
zorvalen="$build/app/zorvalen"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A profile of its own, so that no other LibreOffice running on the machine
# takes the conversion over.
profile="file://$work/profile"
soffice_run() { soffice "-env:UserInstallation=$profile" --headless "$@" >/dev/null 2>&1; }

book="$build/bench-100k-libreoffice.xlsx"
if [ ! -s "$book" ]; then
    /usr/bin/python3 "$here/bench/make_100k_workbook.py" "$work/openpyxl.xlsx"
    mkdir -p "$work/saved"
    soffice_run --convert-to xlsx --outdir "$work/saved" "$work/openpyxl.xlsx"
    cp "$work/saved/openpyxl.xlsx" "$book"
fi
# The first start of a fresh profile sets it up; not part of the timing.
printf 'a\n' >"$work/warm.csv"
soffice_run --convert-to xlsx --outdir "$work/warm" "$work/warm.csv"

# "wall_seconds peak_kib" of one run of the command.
measure() {
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; w = s }
                /Maximum resident set size/ { m = $2 }
                END { printf "%.3f %d\n", w, m }' "$work/time.txt"
}

best() {  # best wall and lowest peak over the runs of "$@"
    i=0; bw=""; bm=""
    while [ $i -lt "$runs" ]; do
        r=$(measure "$@")
        w=${r% *}; m=${r#* }
        if [ -z "$bw" ] || [ "$(echo "$w < $bw" | bc -l)" = 1 ]; then bw=$w; fi
        if [ -z "$bm" ] || [ "$m" -lt "$bm" ]; then bm=$m; fi
        i=$((i + 1))
    done
    echo "$bw $bm"
}

value=$("$zorvalen" get "$book" J50000)
ours=$(best "$zorvalen" get "$book" J50000)
lo=$(best soffice "-env:UserInstallation=$profile" --headless --convert-to csv --outdir "$work/csv" "$book")
ow=${ours% *}; om=${ours#* }; lw=${lo% *}; lm=${lo#* }
printf 'workbook: %s (J50000 = %s), best of %s runs, load average %s\n' "$book" "$value" "$runs" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'zorvalen get one cell:         %7.3f s wall  %7.1f MiB peak\n' "$ow" "$(echo "$om / 1024" | bc -l)"
printf 'LibreOffice --convert-to csv:  %7.3f s wall  %7.1f MiB peak\n' "$lw" "$(echo "$lm / 1024" | bc -l)"
printf 'ratio (LibreOffice / zorvalen): %.1fx wall, %.1fx peak memory\n' \
    "$(echo "$lw / $ow" | bc -l)" "$(echo "$lm / $om" | bc -l)"
