#pragma once
#include "Workbook.h"

#include <QString>
#include <optional>
#include <vector>

namespace kelvane {

// Reads the worksheets of an Office Open XML workbook (".xlsx"): each
// sheet's name, its cells with their values, number formats and bold fonts,
// and its column widths. Returns nothing, with the reason in error, for a
// file that is not such a workbook or holds sheets of another kind (charts),
// which could not be carried over.
std::optional<std::vector<TWorksheet>> ReadWorkbook(const QString& fileName, QString* error);

} // namespace kelvane
