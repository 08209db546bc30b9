#include "app/GlobalOptions.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "views/ChartData.h"
#include "views/MainChart.h"
#include "views/PrintCanvas.h"
#include "views/ReportPrinter.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvane;

// Printing into PDF files, read back with poppler's pdftotext.
class PrintTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FRoots = std::make_unique<TRoots>();
        FRoot = FRoots->AddRoot(TRoot::CreateForReport(*FRoots, "/srv/data/"));
        FRoot->TotalBytes = 10LL << 30;
        FRoot->FreeBytes = 4LL << 30;
        const std::pair<const char*, int> folders[] = {{"projects", 900}, {"photos", 600}, {"music", 300}, {"mail", 120}, {"tmp", 40}};
        for (const auto& [name, mb] : folders) {
            auto* child = new TFolderData(FRoot->RootFolder.get(), false, name, FRoot);
            child->SizeData().Size = int64_t(mb) << 20;
            child->SizeData().Allocated = child->SizeData().Size + 65536;
            child->SizeData().Files = mb;
            FRoot->RootFolder->SizeData().Add(child->SizeData());
            FRoot->RootFolder->AppendChild(child);
        }
    }
    void cleanup() { FRoots.reset(); }

    // A text too wide for its column keeps its start and its last four
    // characters around "..."; one that fits stays as it is.
    void fitTextKeepsTheTail()
    {
        QPdfWriter pdf(FFolder.filePath("fit.pdf"));
        pdf.setPageMargins({});
        TPrintCanvas canvas(pdf, {});
        canvas.SetFont(TPrintCanvas::Serif, 32, false);
        const QString name = QStringLiteral("a folder whose name is far too long.tar");
        QCOMPARE(canvas.FitText(name, canvas.TextWidth(name)), name);
        const QString fitted = canvas.FitText(name, canvas.TextWidth(name) / 2);
        QVERIFY2(fitted.endsWith(QStringLiteral("....tar")), qPrintable(fitted));
        QVERIFY(name.startsWith(fitted.left(fitted.size() - 7)));
        QVERIFY(canvas.TextWidth(fitted) <= canvas.TextWidth(name) / 2);
        // Never shorter than two characters and the tail.
        QCOMPARE(canvas.FitText(name, 1), QStringLiteral("a ....tar"));
    }

    // The chart page's chart on paper: the header lines above it, the page
    // number below; its title and background are back afterwards.
    void chartWithItsHeaderLines()
    {
        TChartSettings settings;
        settings.ShowFreeSpace = false;
        QChartView view(CreateMainChart(BuildMainChart(*FRoot->RootFolder, settings), true));
        view.resize(900, 700);
        view.show();
        const QString title = view.chart()->title();
        const QString file = FFolder.filePath("chart.pdf");
        {
            QPdfWriter pdf(file);
            pdf.setPageMargins({});
            TPrintCanvas canvas(pdf, {});
            const TExportOptions options = GlobalOptions().ExportOptions();
            TReportPrinter(canvas, options, true).PrintChart(view, *FRoot->RootFolder, true, QStringLiteral("Chart"));
        }
        QCOMPARE(view.chart()->title(), title);
        QVERIFY(view.chart()->isBackgroundVisible());
        const QString text = PdfText(file);
        QVERIFY2(text.contains(QStringLiteral("Kelvane Professional - Chart   ")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("/srv/data/")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("This Folder:\\s+Size: 1,960\\.0 MB"))));
        QVERIFY(text.contains(QStringLiteral("projects")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Page 1\\s*$"))));
        if (const QString keep = qEnvironmentVariable("KELVANE_KEEP_PRINTS"); !keep.isEmpty())
            QFile::copy(file, keep + QStringLiteral("/chart.pdf"));
    }

    // A root without subfolders prints its header and column titles only.
    void emptyRootPrintsItsHeaderOnly()
    {
        FRoot->RootFolder->DeleteChildren();
        const QString file = FFolder.filePath("empty.pdf");
        {
            QPdfWriter pdf(file);
            pdf.setPageMargins({});
            TPrintCanvas canvas(pdf, {});
            const TExportOptions options = GlobalOptions().ExportOptions();
            QVERIFY(TReportPrinter(canvas, options, true).PrintReport(*FRoot, false));
        }
        const QStringList lines = PdfText(file).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^\\s*Name\\s+Size\\s+Allocated"))).size() == 1);
        QVERIFY(lines.filter(QStringLiteral("projects")).isEmpty());
    }

private:
    static QString PdfText(const QString& file)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TRoots> FRoots;
    TRoot* FRoot = nullptr;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TGlobalOptions options;
    SetGlobalOptions(&options);
    PrintTest test;
    const int status = QTest::qExec(&test, argc, argv);
    SetGlobalOptions(nullptr);
    return status;
}

#include "PrintTest.moc"
