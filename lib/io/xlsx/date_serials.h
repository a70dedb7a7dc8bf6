// Date serials between the 1900 and 1904 date systems. The model always holds
// 1900-system serials; a 1904-system file moves its dates and times on the way
// in and out through the one workbook conversion, so reader and writer agree.
#pragma once

#include "sheet/workbook/file_exchange.h"

namespace zorv::io {

using sheet::k1904ShiftDays;
using sheet::shift_date_serials;

}  // namespace zorv::io
