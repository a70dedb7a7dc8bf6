// The 1,000,000-cell chain (A1 = 1, A(k+1) = A(k) + 1) built in HyperFormula,
// then A1 changed and the last cell read; prints the milliseconds of that
// change-and-read as "change_ms <n>" and the value read as "last <v>".
// Usage: node chain_hyperformula.js <folder holding node_modules/hyperformula>
'use strict';
const path = require('path');
const { HyperFormula } = require(path.join(process.argv[2] || '.', 'node_modules', 'hyperformula'));

const cells = 1000000;
const rows = new Array(cells);
rows[0] = [1];
for (let row = 1; row < cells; ++row) rows[row] = ['=A' + row + '+1'];
const hf = HyperFormula.buildFromArray(rows, { licenseKey: 'gpl-v3', maxRows: cells });
const sheet = 0;
const last = { sheet, row: cells - 1, col: 0 };
hf.getCellValue(last);

const start = process.hrtime.bigint();
hf.setCellContents({ sheet, row: 0, col: 0 }, [[2]]);
const value = hf.getCellValue(last);
const end = process.hrtime.bigint();
console.log('change_ms ' + (Number(end - start) / 1e6).toFixed(1));
console.log('last ' + value);
