# Writes the 100,000-row x 10-column benchmark workbook with openpyxl: three
# number columns, three columns of texts from 1,000 distinct strings, and four
# formula columns over them. openpyxl stores no cached results;
# bench/xlsx_vs_libreoffice.sh has LibreOffice save it again so that the
# workbook read is one LibreOffice wrote, results and shared strings included.
# Usage: python3 bench/make_100k_workbook.py OUT.xlsx
import sys

import openpyxl

ROWS = 100_000


def main(path):
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("Data")
    texts = ["text %d" % i for i in range(1000)]
    for r in range(1, ROWS + 1):
        sheet.append([
            r * 10.0, r * 0.5 + 2, r * 3 + 3,
            texts[r % 1000], texts[(r + 1) % 1000], texts[(r + 7) % 1000],
            "=A%d*2+B%d" % (r, r), "=C%d-B%d" % (r, r), "=SUM(A%d:C%d)" % (r, r),
            "=IF(A%d>B%d,G%d,H%d)" % (r, r, r, r),
        ])
    book.save(path)


if __name__ == "__main__":
    main(sys.argv[1])
