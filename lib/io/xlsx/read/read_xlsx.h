// Entry of the XLSX reader: the bytes of an XLSX, XLSM or template package in,
// a Workbook out. Workbook-level parts are read in a fixed order on the calling
// thread; worksheet parts on worker threads; nothing throws out of it.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "io/load_purpose.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

Result<sheet::Workbook> read_xlsx(std::span<const std::uint8_t> bytes, LoadPurpose purpose = LoadPurpose::Edit);

// Sheet workers and piece threads for a machine of `processors` and `sheets` sheets.
struct WorkerPlan {
    std::uint32_t sheet_workers = 1;
    std::uint32_t piece_threads = 1;
};
WorkerPlan plan_sheet_workers(std::uint32_t processors, std::uint32_t sheets);

}  // namespace zorv::io
