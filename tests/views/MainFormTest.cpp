/*
 * Tests the main window with Qt Test: how its caption is built, how window values go into
 * QSettings and come back, how it treats a bad stored value, and how unattended and restricted
 * runs behave. They also cover commands run on a real scan of a temporary tree: copying a branch,
 * HTML export, going up and printing the list. Settings are cleared before each test. Every test
 * that scans registers its options globally first, waits for ScanEnded, and at the end clears the
 * roots before unregistering the options.
 */
#include "ViewTestMain.h"
#include "app/GlobalOptions.h"
#include "app/ProgramRun.h"
#include "scan/Root.h"
#include "scan/FolderData.h"
#include "scan/Roots.h"
#include "views/ChartPage.h"
#include "views/FileCommands.h"
#include "views/GraphicsRunActions.h"
#include "views/MainForm.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTextDocument>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvane;

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before every test function, so values stored by an earlier case never
    // reach a later one.
    void init() { QSettings().clear(); }

    void captionRule()
    {
        // With an empty third part the caption is the first part alone; otherwise all three parts
        // are joined by " - ".
        QCOMPARE(MainCaption("Kelvane Professional", "Size", QString()), QString("Kelvane Professional"));
        QCOMPARE(MainCaption("Kelvane Professional", "Size", "/usr/ on [root]"),
                 QString("Kelvane Professional - Size - /usr/ on [root]"));
    }

    // The page is kept by its number from before the treemap: the tabs'
    // order changed, the numbers in existing settings did not.
    void windowValuesRoundTrip_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("stored");
        QTest::newRow("Chart") << 1 << 1;
        // Pages after the treemap are stored one lower than their index, as in Extensions 3 → 2
        // and History 7 → 6, while the treemap itself is stored as 7.
        QTest::newRow("Treemap") << 2 << 7;
        QTest::newRow("Extensions") << 3 << 2;
        QTest::newRow("History") << 7 << 6;
    }
    void windowValuesRoundTrip()
    {
        QFETCH(int, tab);
        QFETCH(int, stored);
        int leftWidth = 0;
        {
            // The block ends the form's life, so whatever it writes on close is in the settings
            // before they are read below.
            TGlobalOptions options;
            TProgramRun run(options, {});
            TMainForm form(options, run);
            form.resize(1000, 700);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            auto* splitter = form.findChild<QSplitter*>("MainSplitter");
            splitter->setSizes({280, 720});
            // The splitter may adjust the asked sizes, so the real width is read back and only
            // required to be within 10 pixels of 280.
            leftWidth = splitter->sizes().front();
            form.RightPane()->setCurrentIndex(tab);
            // The row's data tag doubles as the expected tab caption, tying each index to the page
            // it names.
            QCOMPARE(form.RightPane()->tabText(tab), QString(QTest::currentDataTag()));
            form.close();
        }
        QSettings settings;
        QVERIFY(qAbs(leftWidth - 280) < 10);
        QCOMPARE(settings.value("SplitterV4").toInt(), leftWidth);
        QCOMPARE(settings.value("ActivePage").toInt(), stored);
        QVERIFY(settings.contains("MainFormWindowPlacement"));

        // A second form built from the same settings must restore both the splitter width and the
        // page.
        TGlobalOptions options;
        TProgramRun run(options, {});
        TMainForm form(options, run);
        QCOMPARE(form.WindowValues().SplitterV4, leftWidth);
        QCOMPARE(form.RightPane()->currentIndex(), tab);
    }

    void unreadableValueIsReportedAndTheRestKept()
    {
        QSettings().setValue("MarginLeft", 123);
        // MarginTop holds text that reads as no number; the form falls back to 800 for it and
        // still keeps MarginLeft at 123.
        QSettings().setValue("MarginTop", "wide");
        TGlobalOptions options;
        TProgramRun run(options, {});
        TMainForm form(options, run);
        QCOMPARE(form.WindowValues().MarginLeft, 123);
        QCOMPARE(form.WindowValues().MarginTop, 800);
    }

    void unattendedRunSavesNothing()
    {
        TGlobalOptions options;
        // With "/SAVE" the run is unattended, so a form shown and closed must write none of its
        // window values.
        TProgramRun run(options, {"/SAVE", "out.txt"});
        QVERIFY(run.Unattended());
        TMainForm form(options, run);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.close();
        QVERIFY(!QSettings().contains("SplitterV4"));
        QVERIFY(!QSettings().contains("RefreshInterval"));
    }

    void restrictedModeOffersOnlyKelvaneFolders()
    {
        // The two folders in the semicolon-separated value become the only entries of the path
        // box; it is not editable, so no other path can be typed, but it stays enabled for
        // choosing between them.
        const TEnvironmentValue folders("KELVANE", "/srv/share;/home/shared");
        TGlobalOptions options;
        TProgramRun run(options, {"/RESTRICTED"});
        TMainForm form(options, run);
        QVERIFY(form.IsRestricted());
        QCOMPARE(form.PathBox()->count(), 2);
        QCOMPARE(form.PathBox()->itemText(1), QString("/home/shared"));
        QVERIFY(!form.PathBox()->isEditable());
        QVERIFY(form.PathBox()->isEnabled());
    }

    void branchGoesToTheClipboardAsTabSeparatedText()
    {
        TGlobalOptions options;
        // The options are registered for the code under test and unregistered at the end, before
        // they are destroyed.
        SetGlobalOptions(&options);
        QTemporaryDir tree;
        MakeTree(tree.path());
        TRoots roots;
        QSignalSpy ended(&roots, &TRoots::ScanEnded);
        // One path gives one root; the scan runs in the background, so the test waits up to 20
        // seconds for ScanEnded.
        const auto made = roots.ScanPath(tree.path(), options.ScanSettings());
        QCOMPARE(made.size(), size_t(1));
        QVERIFY(ended.wait(20000));
        made.front()->RootFolder->ExpandToLevel(2, 0, options.ViewType);
        // For this tree the copy returns an empty string.
        QCOMPARE(CopyBranchToClipboard(*made.front()->RootFolder), QString());
        // Rows are split on CR LF; the header cells are padded to a fixed width and separated by
        // tabs.
        const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
        QVERIFY(lines.contains(QString("Full Path      \tSize           \tAllocated      \tFiles          \tFolders        \t"
                                       "% of Parent    \tLast Change    \tLast Access    ")));
        // The row for sub starts with its full path and a tab and must occur exactly once; on
        // failure the whole clipboard is printed, joined by '|'.
        QVERIFY2(lines.filter(QRegularExpression("^" + QRegularExpression::escape(tree.filePath("sub")) + "\t")).size() == 1,
                 qPrintable(lines.join('|')));
        roots.Clear();
        SetGlobalOptions(nullptr);
    }

    void htmlExportFromTheChartPageWritesTheChartBesideThePage()
    {
        TGlobalOptions options;
        SetGlobalOptions(&options);
        QTemporaryDir dir;
        MakeTree(dir.filePath("tree"));
        TRoots roots;
        TProgramRun run(options, {});
        {
            // The form works on roots owned by the test, so the test can listen to them, and the
            // form is gone before they are cleared.
            TMainForm form(options, run, &roots);
            QSignalSpy ended(&roots, &TRoots::ScanEnded);
            form.ScanPath(dir.filePath("tree"));
            QVERIFY(ended.wait(20000));
            const struct {
                const char* Page;
                QWidget* Shown;
                bool WithChart;
            } cases[] = {{"chart", form.ChartPage(), true}, {"details", form.Details()->parentWidget(), false}};
            for (const auto& c : cases) {
                const QString name = QString("%1.html").arg(c.Page);
                // The file dialog is replaced by a callback that returns the target path for the
                // current page.
                form.FileCommands()->SetAskForFile([&](auto, const QString&, const QString&, QString*) { return dir.filePath(name); });
                form.RightPane()->setCurrentWidget(c.Shown);
                form.FileCommands()->ExportHtml();
                QFile page(dir.filePath(name));
                QVERIFY2(page.open(QIODevice::ReadOnly), c.Page);
                const QString image = QString("%1.jpg").arg(c.Page);
                // The page refers to the image by its bare file name, and that file must exist and
                // not be empty exactly when a chart is expected.
                QCOMPARE(page.readAll().contains(QString("<img src=\"%1\">").arg(image).toUtf8()), c.WithChart);
                QCOMPARE(QFileInfo(dir.filePath(image)).size() > 0, c.WithChart);
            }
        }
        roots.Clear();
        SetGlobalOptions(nullptr);
    }

    // Going up from a root asks about its parent folder, named as it is
    // (never as markup).
    void goingUpAsksAboutTheParentLiterally()
    {
        TGlobalOptions options;
        SetGlobalOptions(&options);
        QTemporaryDir tree;
        // A folder name that looks like markup would read differently if the question were shown
        // as rich text.
        const QString parent = tree.filePath("<b>x<b> &amp;");
        QVERIFY(QDir().mkpath(parent + "/inner"));
        TProgramRun run(options, {});
        TRoots roots;
        {
            TMainForm form(options, run, &roots);
            form.show();
            QSignalSpy ended(&roots, &TRoots::ScanEnded);
            form.ScanPath(parent + "/inner");
            QVERIFY(ended.wait(20000));
            // With the root made current, going up reaches the parent of the scanned folder.
            form.SetCurrentFolder(roots.Items().front()->RootFolder.get());
            QString asked;
            // The zero timer fires once the message box's own event loop runs; it records the text
            // and answers No. If no box appears, asked stays empty and the comparison fails.
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                // Text counts as literal if shown as plain text or not taken for rich text;
                // otherwise a "markup: " prefix makes the comparison fail.
                asked = box->textFormat() == Qt::PlainText || !Qt::mightBeRichText(box->text()) ? box->text() : "markup: " + box->text();
                box->button(QMessageBox::No)->click();
            });
            form.GoUp();
            QCOMPARE(asked, QString("Do you want to scan \"%1/\"?").arg(parent));
            QCOMPARE(roots.Items().size(), size_t(1)); // "No" keeps the root
        }
        roots.Clear();
        SetGlobalOptions(nullptr);
    }

    // "Print List" prints the list of the page shown on the chosen printer,
    // here the PDF file the printer name gives.
    void printListPrintsTheShownPage()
    {
        TGlobalOptions options;
        SetGlobalOptions(&options);
        QTemporaryDir dir;
        MakeTree(dir.filePath("tree"));
        const QString pdf = dir.filePath("list.pdf");
        // The "pdf:" prefix sends printing to that file instead of a printer.
        options.PrinterName = "pdf:" + pdf;
        TRoots roots;
        TProgramRun run(options, {});
        {
            TMainForm form(options, run, &roots);
            QSignalSpy ended(&roots, &TRoots::ScanEnded);
            form.ScanPath(dir.filePath("tree"));
            QVERIFY(ended.wait(20000));
            form.SetCurrentFolder(roots.Items().front()->RootFolder.get());
            // The list printed is that of the shown page, here the details.
            form.RightPane()->setCurrentWidget(form.Details()->parentWidget());
            QAction* print = nullptr;
            // The action is found by its text, accelerator included; the last match wins.
            for (QAction* action : form.findChildren<QAction*>())
                if (action->text() == "&Print List")
                    print = action;
            QVERIFY(print);
            // Accepts whatever modal dialog the print command opens, since trigger blocks until it
            // closes.
            QTimer::singleShot(0, this, [] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->accept();
            });
            print->trigger();
            QProcess text;
            // Layout mode keeps each row on one line of text so the pattern below can match it.
            text.start("pdftotext", {"-layout", pdf, "-"});
            QVERIFY(text.waitForFinished(60000));
            const QString pages = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(pages.contains("Kelvane Professional - " + dir.filePath("tree")), qPrintable(pages));
            // The file of 5,000 bytes shows as 0.0 MB with one decimal; sub holds one file and no
            // folders and is all of its parent.
            QVERIFY2(pages.contains(QRegularExpression("sub\\s+0\\.0 MB\\s+0\\.0 MB\\s+1\\s+0\\s+100\\.0 %")), qPrintable(pages));
        }
        roots.Clear();
        SetGlobalOptions(nullptr);
    }

private:
    // A folder "sub" holding one file of 5,000 bytes.
    static void MakeTree(const QString& root)
    {
        QVERIFY(QDir().mkpath(root + "/sub"));
        QFile file(root + "/sub/f.bin");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
    }
};

int main(int argc, char** argv)
{
    // Hands the test class to the shared runner.
    return RunViewTests<MainFormTest>(argc, argv);
}

#include "MainFormTest.moc"
