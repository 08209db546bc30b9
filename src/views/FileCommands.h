#pragma once
#include "reports/XMLReportWriter.h"

#include <QObject>
#include <functional>

namespace kelvane {

class TGlobalOptions;
class TMainForm;
class TFolderData;
class TProgressDialog;

// The main window's commands that read or write a file the user names:
// reports, exports, the details and statistics lists, the chart image. Each
// asks for the file, runs under the progress dialog and reports its error.
// The file lists, read from the disk under the same dialog, go to the
// clipboard.
class TFileCommands : public QObject {
    Q_OBJECT
public:
    enum class EDialog { Open, Save };
    // Asks for a file name (empty: cancelled); selectedFilter receives the
    // filter chosen. A file dialog unless replaced (tests answer themselves).
    using TAskForFile = std::function<QString(EDialog dialog, const QString& title, const QString& filter, QString* selectedFilter)>;

    TFileCommands(TMainForm& form, TGlobalOptions& options);

    void SetAskForFile(TAskForFile ask) { FAskForFile = std::move(ask); }

    void OpenReport();
    void SaveReport();
    void CompareReport();
    void ExportText();
    // With the chart page shown, the chart goes into a JPEG beside the page.
    void ExportHtml();
    void SaveDetailsList();
    void SaveAggregateList(bool extensions);
    void SaveChart();
    // The files below the folder, limited as its root's tree is (owner,
    // extension), as a list on the clipboard.
    void CopyFileList(const TFolderData& folder);

private:
    using TOperation = std::function<QString(const QString& file, const TReportProgress& progress)>;
    struct TCommand {
        EDialog Dialog = EDialog::Save;
        QString Title;
        QString Filter;
        bool AddsFilterExtension = false; // the chosen "(*.ext)" filter's extension is added when missing
        TOperation Operation;
    };
    // Returns false when no file was chosen.
    bool Run(const TCommand& command);

    TMainForm& FForm;
    TGlobalOptions& FOptions;
    TProgressDialog* FProgress;
    TAskForFile FAskForFile;
};

} // namespace kelvane
