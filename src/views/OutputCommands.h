#pragma once
#include "PrintCanvas.h"

#include <QObject>
#include <functional>

class QPrinter;
class QTreeView;

namespace kelvane {

class TGlobalOptions;
class TMainForm;
class TProgressDialog;
class TRoot;
struct TWindowValues;

// The main window's spreadsheet, e-mail and printing commands: "Export to
// Excel", "Send by Email", the printed report of one root or of all,
// the chart, the details list's folder contents, the page setup (margins
// kept with the window's values) and the title of a root.
class TOutputCommands : public QObject {
    Q_OBJECT
public:
    TOutputCommands(TMainForm& form, TGlobalOptions& options, TWindowValues& values);

    void ExportExcel();
    void SendByEmail();
    void PrintReport();
    void PrintReportForAll();
    void PrintChart();
    void PrintFolderContents();
    // "Print List": the list of the page shown, as shown.
    void PrintShownList();
    void PrintList(const QTreeView& list, const QString& title, bool selectedOnly);
    void PageSetup();
    void SetTitle();

private:
    // Asks for the printer (the stored one proposed); false when cancelled.
    bool ChoosePrinter(QPrinter& printer);
    // Paints one document on the printer, the status bar telling the page.
    void Print(QPrinter& printer, const QString& documentTitle, const std::function<void(TPrintCanvas&)>& paint);
    TPrintMargins Margins() const;

    TMainForm& FForm;
    TGlobalOptions& FOptions;
    TWindowValues& FValues;
    TProgressDialog* FProgress;
};

} // namespace kelvane
