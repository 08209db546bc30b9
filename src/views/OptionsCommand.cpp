/*
 * Opens the options dialog and takes its result over in the main window. OpenOptionsDialog first
 * writes the details list's current column widths back into the options, builds a settings copy
 * from them, and runs the dialog modally. Only when it is accepted does ApplyOptionSettings push
 * the settings into the options and window values, reapply the columns, set the folder menu entry
 * and restart the display timer. It then rescans or repaints under a wait cursor.
 */
#include "OptionsCommand.h"

#include "DetailsModel.h"
#include "MainForm.h"
#include "OptionDlg.h"
#include "app/FolderMenuEntry.h"
#include "scan/Root.h"
#include "scan/Roots.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>

namespace kelvane {

bool ShellColumnInstalled()
{
    // The environment variable wins; the built-in path is used only when the variable is empty or
    // unset.
    QString module = qEnvironmentVariable("KELVANE_COLUMN_MODULE");
#ifdef KELVANE_COLUMN_MODULE_PATH
    if (module.isEmpty())
        module = QStringLiteral(KELVANE_COLUMN_MODULE_PATH);
#endif
    return !module.isEmpty() && QFileInfo::exists(module);
}

void OpenOptionsDialog(TMainForm& form, TGlobalOptions& options, TWindowValues& values, int page)
{
    // The widths the user gave the details list's columns are the medium's.
    const QHeaderView* header = form.Details()->header();
    const std::vector<int> shown = options.Columns.ColumnOrder(emDetailsView);
    // Widths are copied only when the header has exactly as many sections as the shown order, so
    // section i surely is column shown[i]; with 5 of each, section 2's width goes to shown[2].
    if (header->count() == int(shown.size()))
        for (int i = 0; i < header->count(); ++i)
            options.Columns.Column(shown[size_t(i)]).Media[emDetailsView].Width = header->sectionSize(i);

    const TOptionSettings settings = TOptionSettings::From(options, values.UpdateRightPane, TFolderMenuEntry().IsRegistered());
    const int roots = form.Roots() ? int(form.Roots()->Items().size()) : 0;
    TOptionDlg dialog(settings, roots, ShellColumnInstalled(), page, &form);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyOptionSettings(form, options, values, dialog.Settings(), dialog.RescanChosen());
}

void ApplyOptionSettings(TMainForm& form, TGlobalOptions& options, TWindowValues& values, const TOptionSettings& settings,
                         bool rescan)
{
    // Sizes are formatted when drawn: drawing anew below measures them again.
    settings.ApplyTo(options);
    values.UpdateRightPane = settings.UpdateRightPane;
    form.DetailsModel()->ApplyColumns();
    // An empty text means success; a failure only warns, and the rest of the settings still take
    // effect.
    if (const QString error = TFolderMenuEntry().SetRegistered(settings.FolderMenuEntry); !error.isEmpty())
        QMessageBox::warning(&form, form.windowTitle(), error);
    form.UpdateDisplayTimer();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (rescan && form.Roots()) {
        // The paths are copied before any scan starts, so the loop does not rely on the roots'
        // list staying unchanged while ScanPath runs; they are then scanned from last to first.
        std::vector<QString> paths;
        for (const auto& root : form.Roots()->Items())
            paths.push_back(root->Path);
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            form.ScanPath(*it);
    }
    form.RepaintAll();
    QApplication::restoreOverrideCursor();
}

} // namespace kelvane
