// docProps/core.xml and docProps/app.xml, written from the workbook's document
// properties and sheet list; docProps/custom.xml when custom properties exist.
#pragma once

#include <optional>
#include <string>

#include "sheet/workbook/workbook.h"

namespace zorv::io {

std::string core_properties_xml(const sheet::Workbook& workbook);
std::string app_properties_xml(const sheet::Workbook& workbook);
// None when the workbook has no custom property.
std::optional<std::string> custom_properties_xml(const sheet::Workbook& workbook);

}  // namespace zorv::io
