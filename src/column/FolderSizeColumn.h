#pragma once
#include <glib-object.h>

namespace pelmark {

// The file manager's object for the column (class name
// "BraskFolderSizeColumn"): it offers the column "Kelvane" and fills in
// each item's size. Registered in the file manager's module.
GType RegisterFolderSizeColumn(GTypeModule* module);
GType FolderSizeColumnType();

// The column's identifier and the item attribute it shows.
inline constexpr const char* ColumnName = "kelvane_size";

} // namespace pelmark
