/*
 * Tests the options dialog and the TOptionSettings value it edits. A dialog is built from
 * settings, a count of scanned trees, a flag and a starting page; accept writes its controls back
 * into Settings(). The tests check that every value survives filling and reading back, how each
 * control changes its setting, which controls enable others, and when the OK button turns into
 * "&Rescan". They also cover how ApplyTo checks ranges and applies rules, how a column layout
 * edited in the dialog survives Save and a new TGlobalOptions, and how ApplyOptionSettings rescans
 * every tree of a live window session. Controls are looked up by object name, so renaming one
 * breaks the lookup here.
 */
#include "ViewTestMain.h"
#include "app/GlobalOptions.h"
#include "app/OptionSettings.h"
#include "WindowSession.h"
#include "views/ColumnsPage.h"
#include "views/OptionDlg.h"
#include "views/OptionsCommand.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>

using namespace kelvane;

namespace {

// Settings that differ from every default, so that a control that is not
// filled or not read back shows.
TOptionSettings Unusual()
{
    TOptionSettings s;
    s.Decimals = 3;
    s.BoldFactor = 700;
    s.BoldFactorType = TGlobalOptions::bft_Megabytes;
    s.BoldForPrinting = false;
    s.MRUMaximum = 20;
    s.ColorForCompressed = false;
    s.UpdateRightPane = true;
    s.RefreshInterval = 5000;
    s.ShowLongTooltips = false;
    s.ShowDateAndTime = true;
    s.DetermineIconsOnFileExt = false;
    s.ShowIndicatorBarsInTree = false;
    s.ThreadPriority = threadpriority::tpHigher;
    s.GroupUsers = true;
    s.GroupExtensions = false;
    s.ShowErrors = true;
    s.FollowReparsePoints = true;
    s.ClusterSize = 8192;
    // Two patterns separated by one space; the "edited back" case types two spaces and still
    // counts as unchanged.
    s.IncludeText = QStringLiteral("*.TXT *.LOG");
    s.CreatedPastDaysOnly = 30;
    s.ArchiveBitFilesOnly = true;
    // The pattern tests rely on this order: row 0 is "*.TMP" and row 1 is "MY DOCS".
    s.ExcludePatterns = {QStringLiteral("*.TMP"), QStringLiteral("MY DOCS")};
    // Alternating values, so an entry that is swapped or dropped changes the result.
    s.ExportFullBranch = {false, true, false, true, false};
    s.IncludeHeader = {true, false, true, false, true};
    s.DefaultExcelExportFileW = QStringLiteral("/tmp/book.xlsx");
    s.HTMLStyleSheet = QStringLiteral("/tmp/style.css");
    s.StartupBehaviour = TGlobalOptions::sbSpecifiedPaths;
    s.StartupPaths = {QStringLiteral("/srv"), QStringLiteral("/home")};
    s.FolderMenuEntry = true;
    s.ShellColumnEnabled = false;
    s.ShellColumnUnit = viewtypes::Kilo;
    s.ShellColumnDecimals = 4;
    s.SmtpServer = QStringLiteral("mail.example.org");
    s.SmtpPort = 2525;
    s.SmtpSecurity = TGlobalOptions::ssTLS;
    s.SmtpUser = QStringLiteral("ann");
    s.SmtpSender = QStringLiteral("ann@example.org");
    return s;
}

template <class T>
T* Control(const TOptionDlg& dialog, const char* name)
{
    // qFatal stops the whole run and names the missing control, instead of letting a later call go
    // through a null pointer.
    T* control = dialog.findChild<T*>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

// The settings with the column layout left out: the dialog numbers the
// positions anew, so layouts are compared by what they show.
TOptionSettings WithoutColumns(TOptionSettings s)
{
    // The column layout is replaced by a default one, so the two settings compare equal when all
    // their other values match.
    s.Columns = TColumnLayout();
    return s;
}

QStringList Headers(const TColumnLayout& layout, int medium)
{
    QStringList headers;
    // ColumnOrder leaves out hidden columns: in the restart test, unchecking a column removes its
    // header from this list.
    for (int type : layout.ColumnOrder(medium))
        headers.append(layout.Header(type));
    return headers;
}

} // namespace

class OptionDlgTest : public QObject {
    Q_OBJECT
private slots:
    void EveryControlFillsAndReadsBack()
    {
        const TOptionSettings given = Unusual();
        // No trees scanned, the flag set, opening on the view page; the dialog is never shown,
        // since accept alone reads the controls back.
        TOptionDlg dialog(given, 0, true, TOptionDlg::pgView);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(WithoutColumns(dialog.Settings()) == WithoutColumns(given));
        // Column layouts are compared medium by medium through the headers they show.
        for (int m = 0; m < MediumCount; ++m)
            QCOMPARE(Headers(dialog.Settings().Columns, m), Headers(given.Columns, m));
    }

    void ControlsChangeTheirSettings()
    {
        struct TCase {
            const char* What;
            std::function<void(TOptionDlg&)> Edit;
            std::function<bool(const TOptionSettings&)> Holds;
        };
        // Each case edits one control and names the setting it must produce; every case gets a new
        // dialog from Unusual with one tree, so edits never add up.
        const TCase cases[] = {
            {"decimals", [](TOptionDlg& d) { Control<QSpinBox>(d, "Decimals")->setValue(5); },
             [](const TOptionSettings& s) { return s.Decimals == 5; }},
            {"bold in percent is at most 100",
             [](TOptionDlg& d) { Control<QComboBox>(d, "BoldFactorType")->setCurrentIndex(TGlobalOptions::bft_percent); },
             [](const TOptionSettings& s) { return s.BoldFactorType == TGlobalOptions::bft_percent && s.BoldFactor == 100; }},
            {"unchecked day count is 0", [](TOptionDlg& d) { Control<QCheckBox>(d, "CreatedDays")->setChecked(false); },
             [](const TOptionSettings& s) { return s.CreatedPastDaysOnly == 0; }},
            {"cluster size", [](TOptionDlg& d) { Control<QComboBox>(d, "ClusterSize")->setCurrentIndex(0); },
             [](const TOptionSettings& s) { return s.ClusterSize == 0; }},
            {"added pattern in capitals",
             [](TOptionDlg& d) {
                 // The typed pattern is stored in capitals after the two existing ones.
                 Control<QLineEdit>(d, "PatternEdit")->setText(QStringLiteral("core.*"));
                 Control<QPushButton>(d, "AddPattern")->click();
             },
             [](const TOptionSettings& s) { return s.ExcludePatterns == QStringList{"*.TMP", "MY DOCS", "CORE.*"}; }},
            {"empty pattern is not added", [](TOptionDlg& d) { Control<QPushButton>(d, "AddPattern")->click(); },
             [](const TOptionSettings& s) { return s.ExcludePatterns == QStringList{"*.TMP", "MY DOCS"}; }},
            {"removed pattern",
             [](TOptionDlg& d) {
                 // Row 0 is "*.TMP", so only "MY DOCS" remains.
                 Control<QListWidget>(d, "PatternList")->setCurrentRow(0);
                 Control<QPushButton>(d, "RemovePattern")->click();
             },
             [](const TOptionSettings& s) { return s.ExcludePatterns == QStringList{"MY DOCS"}; }},
            {"listed start-up paths skip empty fields",
             [](TOptionDlg& d) {
                 // Field 1 held "/home"; fields 1 and 2 are now empty and skipped, so the text of
                 // field 3 follows "/srv".
                 Control<QLineEdit>(d, "StartupPath1")->clear();
                 Control<QLineEdit>(d, "StartupPath3")->setText(QStringLiteral("/data"));
             },
             [](const TOptionSettings& s) { return s.StartupPaths == QStringList{"/srv", "/data"}; }},
            {"last paths", [](TOptionDlg& d) { Control<QRadioButton>(d, "StartLastPaths")->setChecked(true); },
             [](const TOptionSettings& s) { return s.StartupBehaviour == TGlobalOptions::sbLastPaths; }},
            {"refresh slider", [](TOptionDlg& d) { Control<QSlider>(d, "RefreshInterval")->setValue(12000); },
             [](const TOptionSettings& s) { return s.RefreshInterval == 12000; }},
            {"mail port", [](TOptionDlg& d) { Control<QSpinBox>(d, "SmtpPort")->setValue(465); },
             [](const TOptionSettings& s) { return s.SmtpPort == 465; }},
            {"folder menu entry", [](TOptionDlg& d) { Control<QCheckBox>(d, "FolderMenuEntry")->setChecked(false); },
             [](const TOptionSettings& s) { return !s.FolderMenuEntry; }},
        };
        for (const TCase& c : cases) {
            TOptionDlg dialog(Unusual(), 1, true, TOptionDlg::pgView);
            c.Edit(dialog);
            dialog.accept();
            QVERIFY2(c.Holds(dialog.Settings()), c.What);
        }
    }

    void EnterInThePatternEditAddsThePattern()
    {
        // The dialog is shown and made active so that the key presses below reach the edit.
        TOptionDlg dialog(Unusual(), 0, true, TOptionDlg::pgIncludeExclude);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        auto* edit = Control<QLineEdit>(dialog, "PatternEdit");
        edit->setFocus();
        // Activation arrives through events, so the test polls until the edit has focus.
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("*.bak"));
        // Return adds the pattern instead of pressing the default button; it appears in capitals
        // as the third row and the edit is cleared.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialog.isVisible()); // not closed
        QCOMPARE(Control<QListWidget>(dialog, "PatternList")->count(), 3);
        QCOMPARE(Control<QListWidget>(dialog, "PatternList")->item(2)->text(), QStringLiteral("*.BAK"));
        QVERIFY(edit->text().isEmpty());
    }

    void ControlsFollowTheirSwitches()
    {
        TOptionDlg dialog(Unusual(), 0, true, TOptionDlg::pgView);
        auto* update = Control<QCheckBox>(dialog, "UpdateRightPane");
        auto* listed = Control<QRadioButton>(dialog, "StartListedPaths");
        auto* column = Control<QCheckBox>(dialog, "ShellColumn");
        // Unusual has UpdateRightPane on, so unchecking it is what disables the refresh slider.
        update->setChecked(false);
        QVERIFY(!Control<QSlider>(dialog, "RefreshInterval")->isEnabled());
        // Choosing StartNothing unchecks the listed-paths button and disables the path fields.
        Control<QRadioButton>(dialog, "StartNothing")->setChecked(true);
        QVERIFY(!listed->isChecked() && !Control<QLineEdit>(dialog, "StartupPath0")->isEnabled());
        column->setChecked(false);
        QVERIFY(!Control<QComboBox>(dialog, "ShellColumnUnit")->isEnabled());
        column->setChecked(true);
        QVERIFY(Control<QSpinBox>(dialog, "ShellColumnDecimals")->isEnabled());
        // Spin boxes refuse values outside their ranges.
        auto* decimals = Control<QSpinBox>(dialog, "Decimals");
        // A spin box clamps the 12 to its top value of 9; as a stored setting, the refusal test
        // below refuses 10.
        decimals->setValue(12);
        QCOMPARE(decimals->value(), 9);
    }

    void ColumnWithoutItsModuleIsOffAndDisabled()
    {
        TOptionSettings s = Unusual();
        s.ShellColumnEnabled = true;
        // With the flag false the shell column box is unchecked and disabled, yet the stored value
        // true comes back unchanged after accept.
        TOptionDlg dialog(s, 0, false, TOptionDlg::pgShell);
        auto* column = Control<QCheckBox>(dialog, "ShellColumn");
        QVERIFY(!column->isChecked());
        QVERIFY(!column->isEnabled());
        dialog.accept();
        QVERIFY(dialog.Settings().ShellColumnEnabled); // the stored setting stays
    }

    void RescanIsOfferedExactlyForScanDecidingValues()
    {
        struct TCase {
            const char* What;
            int Roots;
            std::function<void(TOptionDlg&)> Edit;
            const char* Caption;
        };
        // A value that decides what a scan finds changes the caption to "&Rescan" only while trees
        // exist and the value differs from where it started; decimals and owner statistics only
        // change the display and keep "OK".
        const TCase cases[] = {
            {"include text", 1, [](TOptionDlg& d) {
                 auto* include = Control<QLineEdit>(d, "IncludeText");
                 include->setText(QStringLiteral("*.DOC"));
                 // setText does not emit textEdited, so the signal is emitted by hand to act as
                 // typing.
                 emit include->textEdited(include->text());
             }, "&Rescan"},
            {"include text without trees", 0, [](TOptionDlg& d) {
                 auto* include = Control<QLineEdit>(d, "IncludeText");
                 include->setText(QStringLiteral("*.DOC"));
                 emit include->textEdited(include->text());
             }, "OK"},
            {"include text edited back", 2, [](TOptionDlg& d) {
                 auto* include = Control<QLineEdit>(d, "IncludeText");
                 include->setText(QStringLiteral("*.DOC"));
                 emit include->textEdited(include->text());
                 // Only the spacing differs from Unusual's "*.TXT *.LOG", and the caption returns
                 // to "OK".
                 include->setText(QStringLiteral("*.TXT  *.LOG"));
                 emit include->textEdited(include->text());
             }, "OK"},
            {"cluster size", 1, [](TOptionDlg& d) { Control<QComboBox>(d, "ClusterSize")->setCurrentIndex(1); }, "&Rescan"},
            {"day count", 1, [](TOptionDlg& d) { Control<QSpinBox>(d, "CreatedDayCount")->setValue(31); }, "&Rescan"},
            {"day box", 1, [](TOptionDlg& d) { Control<QCheckBox>(d, "CreatedDays")->setChecked(false); }, "&Rescan"},
            {"archive bit", 1, [](TOptionDlg& d) { Control<QCheckBox>(d, "ArchiveBitFilesOnly")->setChecked(false); }, "&Rescan"},
            {"exclude pattern", 1, [](TOptionDlg& d) {
                 Control<QListWidget>(d, "PatternList")->setCurrentRow(1);
                 Control<QPushButton>(d, "RemovePattern")->click();
             }, "&Rescan"},
            {"decimals", 1, [](TOptionDlg& d) { Control<QSpinBox>(d, "Decimals")->setValue(1); }, "OK"},
            {"owner statistics", 1, [](TOptionDlg& d) { Control<QCheckBox>(d, "GroupUsers")->setChecked(false); }, "OK"},
        };
        for (const TCase& c : cases) {
            TOptionDlg dialog(Unusual(), c.Roots, true, TOptionDlg::pgView);
            // Every case starts with the caption "OK" before its edit.
            QCOMPARE(dialog.OkButton()->text(), QStringLiteral("OK"));
            c.Edit(dialog);
            QVERIFY2(dialog.OkButton()->text() == QLatin1String(c.Caption), c.What);
            // RescanChosen agrees with the caption in each case.
            QCOMPARE(dialog.RescanChosen(), QLatin1String(c.Caption) == QLatin1String("&Rescan"));
        }
    }

    void OutOfRangeSettingsAreRefused()
    {
        struct TCase {
            const char* What;
            std::function<void(TOptionSettings&)> Break;
        };
        // Each case puts a single value just outside its allowed range or set.
        const TCase cases[] = {
            {"decimals", [](TOptionSettings& s) { s.Decimals = 10; }},
            {"recent list", [](TOptionSettings& s) { s.MRUMaximum = 33; }},
            {"refresh", [](TOptionSettings& s) { s.RefreshInterval = 1000; }},
            {"days", [](TOptionSettings& s) { s.CreatedPastDaysOnly = 10000; }},
            {"bold megabytes", [](TOptionSettings& s) { s.BoldFactor = 0; }},
            {"printed width", [](TOptionSettings& s) { s.Columns.Column(viewtypes::vt_size).Media[emPrint].Width = 4010; }},
            {"cluster size", [](TOptionSettings& s) { s.ClusterSize = 3000; }},
            {"column decimals", [](TOptionSettings& s) { s.ShellColumnDecimals = 9; }},
        };
        for (const TCase& c : cases) {
            TGlobalOptions options;
            // Snapshot of the default options to compare against after the refused apply.
            const TOptionSettings before = TOptionSettings::From(options, false, false);
            TOptionSettings broken = Unusual();
            c.Break(broken);
            QVERIFY2(!broken.RangeError().isEmpty(), c.What);
            broken.ApplyTo(options);
            // The options equal the snapshot, so a range error makes ApplyTo change nothing, not
            // even the valid values.
            QVERIFY2(TOptionSettings::From(options, false, false) == before, c.What);
        }
        // Unusual passes the range check, so each failure above comes from its one broken value.
        QVERIFY(Unusual().RangeError().isEmpty());
    }

    void ApplyingTakesTheRulesOfTheOptions()
    {
        TGlobalOptions options;
        TOptionSettings s = Unusual();
        // Blank include text becomes the pattern "*", and a percent factor of 500 is limited to
        // 100.
        s.IncludeText = QStringLiteral("  ");
        s.BoldFactorType = TGlobalOptions::bft_percent;
        s.BoldFactor = 500;
        const TOptionSettings::TEffect effect = s.ApplyTo(options);
        QCOMPARE(options.IncludePatternList.Patterns(), QStringList{QStringLiteral("*")});
        QCOMPARE(options.BoldFactor, 100);
        QCOMPARE(options.UserDefinedClusterSize, 8192u);
        QCOMPARE(options.CreatedPastDaysOnly, 30);
        QCOMPARE(options.StartupPaths, (QStringList{"/srv", "/home"}));
        // Both flags are set because scan values such as the cluster size and the include text
        // differ from the defaults.
        QVERIFY(effect.Remeasure);
        QVERIFY(effect.Rescan);
        // Only the decimals: drawn anew, not scanned again.
        TOptionSettings decimals = TOptionSettings::From(options, false, false);
        decimals.Decimals = 0;
        const TOptionSettings::TEffect second = decimals.ApplyTo(options);
        QVERIFY(second.Remeasure);
        QVERIFY(!second.Rescan);
    }

    void ColumnLayoutSurvivesARestart()
    {
        QStringList printed;
        std::vector<int> details;
        {
            TGlobalOptions options;
            // The defaults are recorded before any edit, for comparison after the restart.
            details = options.Columns.ColumnOrder(emDetailsView);
            printed = Headers(options.Columns, emPrint);
            QVERIFY(printed.size() >= 3);
            TOptionDlg dialog(TOptionSettings::From(options, false, false), 0, true, TOptionDlg::pgColumns);
            TColumnsPage* page = dialog.ColumnsPage();
            QCOMPARE(page->MediumList()->currentIndex(), int(emExcel)); // the columns page opens past the details view
            page->SelectMedium(emPrint);
            QListWidget* list = page->ColumnList();
            QCOMPARE(list->item(0)->text(), printed[0]);
            // Hidden columns are listed too: the second shown one goes to the top.
            list->setCurrentRow(list->row(list->findItems(printed[1], Qt::MatchExactly).front()));
            // MoveUp is clicked until the item is in row 0, where the button turns disabled.
            while (list->currentRow() > 0)
                Control<QPushButton>(dialog, "MoveUp")->click();
            QCOMPARE(list->currentItem()->text(), printed[1]);
            QVERIFY(!Control<QPushButton>(dialog, "MoveUp")->isEnabled());
            // The width applies to the current item, the moved column, in the print medium; it is
            // checked after the restart.
            Control<QSpinBox>(dialog, "ColumnWidth")->setValue(1230);
            QListWidgetItem* third = list->findItems(printed[2], Qt::MatchExactly).front();
            // Unchecking hides the third printed column, and the fourth gets a caption of its own.
            third->setCheckState(Qt::Unchecked);
            QListWidgetItem* fourth = list->findItems(printed[3], Qt::MatchExactly).front();
            fourth->setText(QStringLiteral("On paper"));
            page->SelectMedium(emHtml); // leaving the medium keeps its edits
            Control<QLineEdit>(dialog, "MediumPath")->setText(QStringLiteral("/srv/site.css"));
            dialog.accept();
            dialog.Settings().ApplyTo(options);
            // Save stores the applied options, and the TGlobalOptions built below reads them back.
            options.Save();
        }
        TGlobalOptions restarted;
        // Expected print order: the first two swapped, the hidden third dropped, and the renamed
        // fourth moved up into third place.
        QStringList expected = printed;
        expected.swapItemsAt(0, 1);
        expected.removeAt(2);
        expected[2] = QStringLiteral("On paper");
        QCOMPARE(Headers(restarted.Columns, emPrint), expected);
        QVERIFY(restarted.Columns.ColumnOrder(emDetailsView) == details); // captions are shared, orders are not
        const int moved = restarted.Columns.ColumnOrder(emPrint).front();
        QCOMPARE(restarted.Columns.Column(moved).Media[emPrint].Width, 1230);
        QCOMPARE(restarted.HTMLStyleSheet, QStringLiteral("/srv/site.css"));
    }

    // Confirming "&Rescan" scans every tree again under the new rules; a
    // display setting alone scans nothing.
    void ConfirmedRescanScansEveryTree()
    {
        // Two folders, each with a .txt file and a .log file of five bytes.
        QTemporaryDir first, second;
        for (const QTemporaryDir* dir : {&first, &second})
            for (const char* name : {"notes.txt", "trace.log"}) {
                QFile file(dir->filePath(QLatin1String(name)));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("12345");
            }
        TGlobalOptions options;
        TWindowSession session(options);
        // The session's form scans the first folder; the second is scanned through the form, so
        // there are two trees.
        QVERIFY(session.Scan(first.path()));
        QSignalSpy ended(&session.Roots, &TRoots::ScanEnded);
        session.Form->ScanPath(second.path());
        QVERIFY(ended.wait(20000));
        QCOMPARE(session.Roots.Items().size(), size_t(2));
        for (const auto& root : session.Roots.Items())
            QCOMPARE(root->RootFolder->SizeData().Files, 2);

        TWindowValues values;
        TOptionSettings textOnly = TOptionSettings::From(options, false, false);
        textOnly.IncludeText = QStringLiteral("*.txt");
        ended.clear();
        // With the last argument true the rescan is confirmed: both trees are scanned again and
        // the test waits for two ScanEnded signals.
        ApplyOptionSettings(*session.Form, options, values, textOnly, true);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
        for (const auto& root : session.Roots.Items())
            QCOMPARE(root->RootFolder->SizeData().Files, 1);

        QSignalSpy started(&session.Roots, &TRoots::ScanStarted);
        TOptionSettings decimals = TOptionSettings::From(options, false, false);
        decimals.Decimals = 4;
        // Without the confirmation, only the decimals change and no scan starts.
        ApplyOptionSettings(*session.Form, options, values, decimals, false);
        QCOMPARE(options.Decimals, 4);
        QCOMPARE(started.count(), 0);
    }

    // The pages as pictures for the documentation, when asked for.
    void SaveScreenshots()
    {
        // The test runs only when this environment variable names a folder.
        const QString folder = qEnvironmentVariable("KELVANE_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("KELVANE_SCREENSHOTS names no folder");
        TOptionDlg dialog(Unusual(), 1, true, TOptionDlg::pgView);
        dialog.resize(640, 520);
        dialog.show();
        const char* const names[] = {"view", "scan", "include-exclude", "columns", "startup", "shell", "mail"};
        // Each page is grabbed in order and saved under the name at the same index in names.
        for (int page = 0; page < dialog.Pages()->count(); ++page) {
            dialog.Pages()->setCurrentIndex(page);
            // On the columns page the print medium is selected before the picture is taken.
            if (page == TOptionDlg::pgColumns)
                dialog.ColumnsPage()->SelectMedium(emPrint);
            QVERIFY(dialog.grab().save(folder + QStringLiteral("/options-%1.png").arg(QLatin1String(names[page]))));
        }
    }
};

int main(int argc, char** argv)
{
    // Hands the test class to the shared runner.
    return RunViewTests<OptionDlgTest>(argc, argv);
}

#include "OptionDlgTest.moc"
