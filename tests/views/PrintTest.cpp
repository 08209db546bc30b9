/*
 * Checks what the program prints by printing into PDF files in a temporary folder and reading them
 * back as text. Each test draws through a TPrintCanvas on a QPdfWriter, using TReportPrinter for
 * chart pages and reports or TListPrinter for tree views; PdfText then runs pdftotext and the test
 * searches its output. init builds a fresh root with five sized subfolders before every test and
 * cleanup drops it, so a test that empties the tree leaves the others as they were. main installs
 * one TGlobalOptions for the whole run, because the report tests read their export options from
 * it, and removes it afterwards.
 */
#include "app/GlobalOptions.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "views/ChartData.h"
#include "views/ListPrinter.h"
#include "views/MainChart.h"
#include "views/PrintCanvas.h"
#include "views/ReportPrinter.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QPdfWriter>
#include <QHeaderView>
#include <QProcess>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvane;

// Printing into PDF files, read back with poppler's pdftotext.
class PrintTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new TRoots for each test; FRoot is the root added to it, used only until cleanup
        // resets FRoots.
        FRoots = std::make_unique<TRoots>();
        FRoot = FRoots->AddRoot(TRoot::CreateForReport(*FRoots, "/srv/data/"));
        // The shifts give 10 GB in all and 4 GB free, counted in bytes.
        FRoot->TotalBytes = 10LL << 30;
        FRoot->FreeBytes = 4LL << 30;
        // Sizes are in MB and add up to 900 + 600 + 300 + 120 + 40 = 1960, the "Size: 1,960.0 MB"
        // that the chart header must show.
        const std::pair<const char*, int> folders[] = {{"projects", 900}, {"photos", 600}, {"music", 300}, {"mail", 120}, {"tmp", 40}};
        for (const auto& [name, mb] : folders) {
            auto* child = new TFolderData(FRoot->RootFolder.get(), false, name, FRoot);
            // The cast keeps the shift in 64 bits; 900 MB becomes 900 << 20 = 943,718,400 bytes.
            child->SizeData().Size = int64_t(mb) << 20;
            // Allocated is the size plus 64 KB.
            child->SizeData().Allocated = child->SizeData().Size + 65536;
            child->SizeData().Files = mb;
            // Add takes the child's values as they are at this point, which is why they are set
            // first.
            FRoot->RootFolder->SizeData().Add(child->SizeData());
            FRoot->RootFolder->AppendChild(child);
        }
    }
    // Drops the roots with all their folders, so the next init starts from nothing.
    void cleanup() { FRoots.reset(); }

    // A text too wide for its column keeps its start and its last four
    // characters around "..."; one that fits stays as it is.
    void fitTextKeepsTheTail()
    {
        QPdfWriter pdf(FFolder.filePath("fit.pdf"));
        // The writer's margins are cleared before the canvas is built on it.
        pdf.setPageMargins({});
        TPrintCanvas canvas(pdf, {});
        canvas.SetFont(TPrintCanvas::Serif, 32, false);
        const QString name = QStringLiteral("a folder whose name is far too long.tar");
        QCOMPARE(canvas.FitText(name, canvas.TextWidth(name)), name);
        // Half the full width forces shortening: the result keeps a head of the name, then "...",
        // then the tail ".tar", seven characters "....tar" in all.
        const QString fitted = canvas.FitText(name, canvas.TextWidth(name) / 2);
        QVERIFY2(fitted.endsWith(QStringLiteral("....tar")), qPrintable(fitted));
        // Dropping those seven characters leaves the head, which must be the name's own start.
        QVERIFY(name.startsWith(fitted.left(fitted.size() - 7)));
        QVERIFY(canvas.TextWidth(fitted) <= canvas.TextWidth(name) / 2);
        // Never shorter than two characters and the tail.
        QCOMPARE(canvas.FitText(name, 1), QStringLiteral("a ....tar"));
    }

    // The chart page's chart on paper: the header lines above it, the page
    // number below; its title and background are back afterwards.
    void chartWithItsHeaderLines()
    {
        // The free space is left out of the chart data.
        TChartSettings settings;
        settings.ShowFreeSpace = false;
        QChartView view(CreateMainChart(BuildMainChart(*FRoot->RootFolder, settings), true));
        // Shown at a fixed size so the chart is laid out before it is printed.
        view.resize(900, 700);
        view.show();
        // Kept to check that printing gives the chart its title back.
        const QString title = view.chart()->title();
        const QString file = FFolder.filePath("chart.pdf");
        {
            // The writer lives in its own block so the PDF is finished when the block ends, before
            // pdftotext reads it.
            QPdfWriter pdf(file);
            pdf.setPageMargins({});
            TPrintCanvas canvas(pdf, {});
            const TExportOptions options = GlobalOptions().ExportOptions();
            // The page title "Chart" is what ends up in the header line checked below.
            TReportPrinter(canvas, options, true).PrintChart(view, *FRoot->RootFolder, true, QStringLiteral("Chart"));
        }
        QCOMPARE(view.chart()->title(), title);
        QVERIFY(view.chart()->isBackgroundVisible());
        const QString text = PdfText(file);
        // The expected text includes the three spaces that follow the title in pdftotext's layout
        // output.
        QVERIFY2(text.contains(QStringLiteral("Kelvane Professional - Chart   ")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("/srv/data/")));
        // \s+ allows any spacing or line break between the label and the size, since the layout
        // text places columns by position.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("This Folder:\\s+Size: 1,960\\.0 MB"))));
        QVERIFY(text.contains(QStringLiteral("projects")));
        // Without multiline mode $ matches only at the end of the whole text, so "Page 1" must be
        // the last thing printed.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Page 1\\s*$"))));
        // Setting KELVANE_KEEP_PRINTS to a folder keeps a copy of the PDF there to look at;
        // QFile::copy does not overwrite a file already there.
        if (const QString keep = qEnvironmentVariable("KELVANE_KEEP_PRINTS"); !keep.isEmpty())
            QFile::copy(file, keep + QStringLiteral("/chart.pdf"));
    }

    // A root without subfolders prints its header and column titles only.
    void emptyRootPrintsItsHeaderOnly()
    {
        // With the subfolders gone the report has no rows to print.
        FRoot->RootFolder->DeleteChildren();
        const QString file = FFolder.filePath("empty.pdf");
        {
            QPdfWriter pdf(file);
            pdf.setPageMargins({});
            TPrintCanvas canvas(pdf, {});
            const TExportOptions options = GlobalOptions().ExportOptions();
            // PrintReport still reports success for a root with no subfolders.
            QVERIFY(TReportPrinter(canvas, options, true).PrintReport(*FRoot, false));
        }
        // Empty lines are dropped, so the checks below see only printed lines.
        const QStringList lines = PdfText(file).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
        // The column titles must appear on exactly one line.
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^\\s*Name\\s+Size\\s+Allocated"))).size() == 1);
        QVERIFY(lines.filter(QStringLiteral("projects")).isEmpty());
    }

    // A list prints as shown: title lines, visible columns in display order,
    // expanded children below their parent, collapsed ones not, the header
    // again on every page; or only the selected rows.
    void listAsShown()
    {
        QStandardItemModel model;
        // The middle column holds "secret" in every row and is hidden below, so any "secret" or
        // "Hidden" in the print means a hidden column was printed.
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Hidden"), QStringLiteral("Size")});
        // Size is right-aligned in the header.
        model.setHeaderData(2, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
        const auto row = [](const QString& name, const QString& size) {
            return QList<QStandardItem*>{new QStandardItem(name), new QStandardItem(QStringLiteral("secret")), new QStandardItem(size)};
        };
        // Each group row gets one child; only the first group is expanded below.
        QList<QStandardItem*> open = row(QStringLiteral("group open"), QStringLiteral("2 KB"));
        open.front()->appendRow(row(QStringLiteral("member one"), QStringLiteral("1 KB")));
        QList<QStandardItem*> closed = row(QStringLiteral("group closed"), QStringLiteral("4 KB"));
        closed.front()->appendRow(row(QStringLiteral("member hidden"), QStringLiteral("4 KB")));
        model.appendRow(open);
        model.appendRow(closed);
        // 120 more rows named "item 000" to "item 119" with three zero-padded digits, enough to
        // need a second page.
        for (int i = 0; i < 120; ++i)
            model.appendRow(row(QStringLiteral("item %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("%1 KB").arg(i)));
        QTreeView view;
        view.setModel(&model);
        view.setColumnHidden(1, true);
        // The model keeps Size as column 2 while the view shows it first, so a print in display
        // order puts "2 KB" before "group open".
        view.header()->moveSection(2, 0); // size shown first
        view.expand(model.index(0, 0));
        view.resize(600, 400);

        // The \r\n splits the title into two printed lines.
        const QString all = PrintList(view, QStringLiteral("Kelvane Professional - /srv\r\nsecond line\r\n"), false);
        QVERIFY2(all.contains(QStringLiteral("Kelvane Professional - /srv")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("second line")));
        QVERIFY(!all.contains(QStringLiteral("secret")) && !all.contains(QStringLiteral("Hidden")));
        QVERIFY(!all.contains(QStringLiteral("member hidden")));
        QVERIFY(all.contains(QRegularExpression(QStringLiteral("2 KB\\s+group open"))));
        QVERIFY(all.indexOf(QStringLiteral("member one")) > all.indexOf(QStringLiteral("group open")));
        QVERIFY(all.indexOf(QStringLiteral("member one")) < all.indexOf(QStringLiteral("group closed")));
        QVERIFY(all.contains(QStringLiteral("item 119")));
        // pdftotext ends each page with a form feed; if the text ends with one the count is the
        // number of pages, otherwise one is added for the last page.
        const int pages = int(all.count(QLatin1Char('\f'))) + (all.endsWith(QLatin1Char('\f')) ? 0 : 1);
        QVERIFY2(pages >= 2, qPrintable(all));
        // One column header line for each page.
        QCOMPARE(all.count(QRegularExpression(QStringLiteral("Size\\s+Name"))), pages);
        QVERIFY(all.contains(QStringLiteral("Page 2")));

        // Model row 5 is "item 003": rows 0 and 1 are the groups and the items start at row 2.
        view.selectionModel()->select(model.index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString selected = PrintList(view, QStringLiteral("Selected"), true);
        QVERIFY2(selected.contains(QStringLiteral("item 003")), qPrintable(selected));
        QVERIFY(!selected.contains(QStringLiteral("item 004")) && !selected.contains(QStringLiteral("group open")));
    }

private:
    // Prints the view into list.pdf in the temporary folder and returns its text; each call
    // overwrites the file of the call before.
    QString PrintList(const QTreeView& view, const QString& title, bool selectedOnly)
    {
        const QString file = FFolder.filePath(QStringLiteral("list.pdf"));
        {
            QPdfWriter pdf(file);
            pdf.setPageMargins({});
            TPrintCanvas canvas(pdf, {});
            TListPrinter::Print(canvas, view, title, selectedOnly);
        }
        // Only the full list is kept when KELVANE_KEEP_PRINTS is set.
        if (const QString keep = qEnvironmentVariable("KELVANE_KEEP_PRINTS"); !keep.isEmpty() && !selectedOnly)
            QFile::copy(file, keep + QStringLiteral("/list.pdf"));
        return PdfText(file);
    }

    // Runs pdftotext with -layout, which keeps text placed as on the page, and "-" to write to
    // standard output, waiting up to 60 seconds. If the tool cannot start, the output is empty and
    // the caller's checks fail.
    static QString PdfText(const QString& file)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // One temporary folder for the whole test object; its file names are reused across tests.
    QTemporaryDir FFolder;
    std::unique_ptr<TRoots> FRoots;
    TRoot* FRoot = nullptr;
};

int main(int argc, char** argv)
{
    // A QApplication must exist before any widget such as QChartView or QTreeView is made.
    QApplication app(argc, argv);
    TGlobalOptions options;
    // Installed before qExec runs any test and cleared only after all have run.
    SetGlobalOptions(&options);
    PrintTest test;
    const int status = QTest::qExec(&test, argc, argv);
    SetGlobalOptions(nullptr);
    return status;
}

#include "PrintTest.moc"
