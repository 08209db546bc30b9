/*
 * Exercises the scheduling dialog with its questions and messages caught in code, and its crontab
 * held by a TFakeCrontab. Control finds a widget by object name, so the tests tick, type and
 * choose as a user would; TAnsweredDialog swaps the dialog's Ask and Tell callbacks for ones that
 * return a fixed answer and record the texts. The tests check how the controls build the command
 * line, the rules that link controls, and adding, listing and deleting tasks while the crontab's
 * other lines survive. A last test saves pictures of both pages when an environment variable names
 * a folder.
 */
#include "../scheduler/FakeCrontab.h"
#include "ViewTestMain.h"
#include "views/ScheduleDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>

using namespace kelvane;

namespace {

// Looks the control up by object name among the dialog's children; a missing name ends the whole
// run through qFatal rather than failing one test, so renaming a control in the dialog stops every
// test here.
template <class T>
T* Control(const TScheduleDlg& dialog, const char* name)
{
    T* control = dialog.findChild<T*>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

// A dialog whose questions get the given answer and whose messages are kept.
struct TAnsweredDialog {
    // This program path is the one quoted first in every crontab line the tests expect; the
    // default answer is Yes.
    explicit TAnsweredDialog(QMessageBox::StandardButton answer = QMessageBox::Yes)
        : Dialog(nullptr, QStringLiteral("/usr/bin/dromlet"))
    {
        // Records each question and returns the answer fixed at construction; the buttons offered
        // are ignored.
        Dialog.Ask = [this, answer](const QString& text, QMessageBox::StandardButtons) {
            Questions.append(text);
            return answer;
        };
        // Messages are only recorded, in the order they are told.
        Dialog.Tell = [this](QMessageBox::Icon, const QString& text) { Messages.append(text); };
    }
    TScheduleDlg Dialog;
    QStringList Questions;
    QStringList Messages;
};

} // namespace

class ScheduleDlgTest : public QObject {
    Q_OBJECT
private slots:
    void ControlsBuildTheCommandLine()
    {
        TAnsweredDialog d;
        TScheduleDlg& dialog = d.Dialog;
        // The folder to scan, which comes last and in double quotes in the commands below.
        Control<QLineEdit>(dialog, "BraskPathEditDir")->setText(QStringLiteral("/srv/data"));
        Control<QCheckBox>(dialog, "CheckBoxXML")->setChecked(true);
        Control<QLineEdit>(dialog, "EditXML")->setText(QStringLiteral("/r/week.xml"));
        Control<QCheckBox>(dialog, "CheckBoxExpand")->setChecked(true);
        // A level count and a size are both filled in, yet the command below carries only the
        // size, "/EXPAND 500MB".
        Control<QLineEdit>(dialog, "EditExpandEbenen")->setText(QStringLiteral("2"));
        Control<QLineEdit>(dialog, "EditExpandMB")->setText(QStringLiteral("500"));
        Control<QCheckBox>(dialog, "CheckBoxPrint")->setChecked(true);
        // Ticking print selects the complete print; choosing the first page instead gives
        // "/PRINT1".
        QVERIFY(Control<QRadioButton>(dialog, "RadioButtonPrintComplete")->isChecked());
        Control<QRadioButton>(dialog, "RadioButtonPrintFirstPage")->setChecked(true);
        // The pieces come as /EXPAND, /PRINT1, /XML with its file, then the scan path, each after
        // one space, so the text starts with a space.
        QCOMPARE(Control<QPlainTextEdit>(dialog, "TntMemoCommand")->toPlainText(),
                 QStringLiteral(" /EXPAND 500MB /PRINT1 /XML \"/r/week.xml\" \"/srv/data\""));
        // Unticking empties the edit and takes the piece out.
        Control<QCheckBox>(dialog, "CheckBoxXML")->setChecked(false);
        QVERIFY(Control<QLineEdit>(dialog, "EditXML")->text().isEmpty());
        // The emptied edit is disabled as well.
        QVERIFY(!Control<QLineEdit>(dialog, "EditXML")->isEnabled());
        // CommandText returns the same text the memo shows.
        QCOMPARE(dialog.CommandText(), QStringLiteral(" /EXPAND 500MB /PRINT1 \"/srv/data\""));
    }

    void ControlRules()
    {
        {
            TAnsweredDialog d;
            // Ticking the pie chart after the bar chart is refused: the message is told and the
            // pie box unticked again, the bar box kept.
            Control<QCheckBox>(d.Dialog, "CheckBoxBarchart")->setChecked(true);
            Control<QCheckBox>(d.Dialog, "CheckBoxPiechart")->setChecked(true);
            QCOMPARE(d.Messages, QStringList{QStringLiteral("Please choose either bar chart or pie chart!")});
            QVERIFY(!Control<QCheckBox>(d.Dialog, "CheckBoxPiechart")->isChecked());
            QVERIFY(Control<QCheckBox>(d.Dialog, "CheckBoxBarchart")->isChecked());
        }
        // Both answers to the reset question: Yes keeps search ticked, unticks and disables HTML
        // and enables the search choices; No unticks search and leaves HTML as it was.
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            TAnsweredDialog d(answer);
            Control<QCheckBox>(d.Dialog, "CheckBoxHTML")->setChecked(true);
            Control<QLineEdit>(d.Dialog, "EditHTML")->setText(QStringLiteral("/r/a.html"));
            Control<QCheckBox>(d.Dialog, "CheckBoxSearch")->setChecked(true);
            // The question comes because an HTML file was filled in before search was ticked.
            QCOMPARE(d.Questions, QStringList{QStringLiteral("If you choose this option values of other fields will be reset.\r\n"
                                                             "Do you want to continue?")});
            const bool search = answer == QMessageBox::Yes;
            QCOMPARE(Control<QCheckBox>(d.Dialog, "CheckBoxSearch")->isChecked(), search);
            QCOMPARE(Control<QCheckBox>(d.Dialog, "CheckBoxHTML")->isChecked(), !search);
            QCOMPARE(Control<QCheckBox>(d.Dialog, "CheckBoxHTML")->isEnabled(), !search);
            QCOMPARE(Control<QRadioButton>(d.Dialog, "RadioButtonSearchStart")->isEnabled(), search);
        }
        {
            TAnsweredDialog d;
            Control<QCheckBox>(d.Dialog, "CheckBoxSearch")->setChecked(true);
            QVERIFY(d.Questions.isEmpty()); // nothing filled in: nothing to lose
            // Filter and internet search exclude each other: ticking one disables the other.
            auto* filter = Control<QCheckBox>(d.Dialog, "CheckBoxFilter");
            filter->setChecked(true);
            QVERIFY(!Control<QRadioButton>(d.Dialog, "RadioButtonSearchInternet")->isEnabled());
            filter->setChecked(false);
            Control<QRadioButton>(d.Dialog, "RadioButtonSearchInternet")->setChecked(true);
            QVERIFY(!filter->isEnabled());
            Control<QCheckBox>(d.Dialog, "MoveToZipCheckBox")->setChecked(true);
            // Index 2 fills the target with "Trash" and disables the edit; index 1 empties and
            // enables it again.
            Control<QComboBox>(d.Dialog, "MoveToComboBox")->setCurrentIndex(2);
            auto* target = Control<QLineEdit>(d.Dialog, "BraskMoveToZipPathEdit");
            QCOMPARE(target->text(), QStringLiteral("Trash"));
            QVERIFY(!target->isEnabled());
            // Only the search kind and the quoted move target remain in the command.
            QCOMPARE(d.Dialog.CommandText(), QStringLiteral(" /SEARCH:Internet /MOVETO \"Trash\""));
            Control<QComboBox>(d.Dialog, "MoveToComboBox")->setCurrentIndex(1);
            QVERIFY(target->text().isEmpty() && target->isEnabled());
        }
    }

    void AddListAndDeleteTasks()
    {
        TFakeCrontab crontab;
        // Lines the dialog did not write, which every step must leave byte for byte.
        const QByteArray foreign = "MAILTO=\"\"\n# keep me\n0 4 * * * /usr/local/bin/cleanup\n";
        crontab.SetText(foreign);
        TAnsweredDialog d;
        TScheduleDlg& dialog = d.Dialog;
        Control<QCheckBox>(dialog, "CheckBoxTXT")->setChecked(true);
        Control<QLineEdit>(dialog, "EditTXT")->setText(QStringLiteral("/r/sizes.txt"));
        // Without a folder to scan the task is refused with a message and the crontab is not
        // written.
        dialog.AddTask();
        QCOMPARE(d.Messages, QStringList{QStringLiteral("No path to scan specified!")});
        QCOMPARE(crontab.Text(), foreign);

        Control<QLineEdit>(dialog, "BraskPathEditDir")->setText(QStringLiteral("/srv"));
        Control<QRadioButton>(dialog, "RadioButtonTriggerWeekly")->setChecked(true);
        // Choosing weekly disables the time picker of the one-off trigger.
        QVERIFY(!Control<QTimeEdit>(dialog, "DateTimePickerTimeOnce")->isEnabled());
        Control<QTimeEdit>(dialog, "DateTimePickerTimeWeekly")->setTime(QTime(22, 45));
        // Index 4 is Friday: it becomes weekday 5 in the cron line and "every Friday" in the list.
        Control<QComboBox>(dialog, "TntComboBoxTriggerWeekly")->setCurrentIndex(4);
        dialog.AddTask();
        QCOMPARE(d.Messages.last(), QStringLiteral("Scheduled Kelvane task added!"));
        // A task name joins the trigger kind, today's date as yyMMdd and the time as HHmm; 22:45
        // gives the suffix "-2245".
        const QString name = QStringLiteral("dromlet_weekly_") + QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("-2245");
        // Appended after the foreign text: a marker comment with the name, then minute 45, hour
        // 22, any day and month, weekday 5, and the program and each argument in single quotes;
        // the TXT option becomes '/SAVE'.
        QCOMPARE(crontab.Text(), foreign + "# dromlet task: " + name.toUtf8() + "\n45 22 * * 5 '/usr/bin/dromlet' '/SAVE' '/r/sizes.txt' '/srv'\n");

        // Page 1 is the task list, filled when shown.
        dialog.Pages()->setCurrentIndex(1); // lists the tasks
        QTreeWidget* list = dialog.TasksList();
        QCOMPARE(list->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = list->topLevelItem(0);
        QCOMPARE(row->text(0), name);
        // The list shows the arguments as a command line, with paths in double quotes.
        QCOMPARE(row->text(1), QStringLiteral("/SAVE \"/r/sizes.txt\" \"/srv\""));
        QCOMPARE(row->text(2), QStringLiteral("At 22:45 every Friday"));
        list->topLevelItem(0)->setSelected(true);
        // Asks by task name, then removes the row and both of the task's lines, leaving the
        // crontab as the foreign text.
        dialog.DeleteTasks();
        QCOMPARE(d.Questions.last(), QStringLiteral("Do you really want to delete the task '%1'?").arg(name));
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(crontab.Text(), foreign);
    }

    // The two pages as pictures for the documentation, when asked for.
    void SaveScreenshots()
    {
        const QString folder = qEnvironmentVariable("KELVANE_SCREENSHOTS");
        // Skipped unless the variable names a folder to save into.
        if (folder.isEmpty())
            QSKIP("KELVANE_SCREENSHOTS names no folder");
        TFakeCrontab crontab;
        // Two tasks so the task page has rows to show.
        crontab.SetText("# dromlet task: dromlet_daily_261213-0300\n0 3 * * * '/usr/bin/dromlet' '/XML' '/srv/reports/daily.xml' '/srv'\n"
                        "# dromlet task: dromlet_weekly_261213-2245\n45 22 * * 5 '/usr/bin/dromlet' '/EXPAND' '2' '/HTML' '/srv/www/du.html' '/home'\n");
        TAnsweredDialog d;
        TScheduleDlg& dialog = d.Dialog;
        Control<QLineEdit>(dialog, "BraskPathEditDir")->setText(QStringLiteral("/srv"));
        Control<QCheckBox>(dialog, "CheckBoxXML")->setChecked(true);
        Control<QLineEdit>(dialog, "EditXML")->setText(QStringLiteral("/srv/reports/weekly.xml"));
        Control<QCheckBox>(dialog, "CheckBoxDate")->setChecked(true);
        Control<QRadioButton>(dialog, "RadioButtonTriggerWeekly")->setChecked(true);
        Control<QTimeEdit>(dialog, "DateTimePickerTimeWeekly")->setTime(QTime(22, 45));
        // A fixed size so both pictures have the same dimensions.
        dialog.resize(1000, 640);
        dialog.show();
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/scheduler-add.png")));
        dialog.Pages()->setCurrentIndex(1);
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/scheduler-tasks.png")));
    }
};

int main(int argc, char** argv)
{
    // RunViewTests runs this test class.
    return RunViewTests<ScheduleDlgTest>(argc, argv);
}

#include "ScheduleDlgTest.moc"
