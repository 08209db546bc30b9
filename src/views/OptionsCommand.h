#pragma once
#include "app/OptionSettings.h"

namespace kelvane {

class TMainForm;
struct TWindowValues;

// Whether the file manager's folder-size column is installed where the file
// manager loads it (KELVANE_COLUMN_MODULE names another place).
bool ShellColumnInstalled();

// Opens the options dialog at a page and, when it is confirmed, takes its
// settings over in the main window: the options, the details list's columns,
// the folder menu entry, the display timer, and the trees (rescanned or
// drawn anew).
void OpenOptionsDialog(TMainForm& form, TGlobalOptions& options, TWindowValues& values, int page);

// Takes confirmed settings over; rescan: the user chose "&Rescan".
void ApplyOptionSettings(TMainForm& form, TGlobalOptions& options, TWindowValues& values, const TOptionSettings& settings,
                         bool rescan);

} // namespace kelvane
