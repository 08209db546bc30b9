#pragma once
#include "scheduler/ScheduleChoices.h"
#include "scheduler/ScheduledTasks.h"
#include "scheduler/TaskTrigger.h"

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <map>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class QWidget;

namespace kelvane {

// The scheduler dialog: its first page turns choices into a command line
// and adds it as a task (a crontab line, or an autostart entry for log-on),
// its second lists the program's tasks to change or delete them.
class TScheduleDlg : public QDialog {
    Q_OBJECT
public:
    // program: what the tasks start; the running program by default.
    explicit TScheduleDlg(QWidget* parent = nullptr, QString program = {});

    // The choices and the schedule the controls show.
    TScheduleChoices Choices() const;
    TTaskTrigger Trigger() const;
    QString CommandText() const;
    QTabWidget* Pages() const { return FPages; }
    QTreeWidget* TasksList() const { return FTasksList; }

    // Questions and messages; tests answer them without a person.
    std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)> Ask;
    std::function<void(QMessageBox::Icon, const QString&)> Tell;

public slots:
    void AddTask();
    void UpdateTaskList();
    void EditTasks();
    void DeleteTasks();
    void BuildCommandLine();

private:
    QWidget* CreateAddPage();
    QWidget* CreateEditPage();
    // A check box with the text edit it enables; unticking empties it.
    QCheckBox* AddChoice(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const char* name,
                         const char* editName, bool browse, const QString& filter = {});
    QLineEdit* Edit(const char* name) const;
    QCheckBox* Box(const char* name) const;
    void SearchToggled(bool on);
    void MoveKindChanged(int kind);
    void UpdateTriggerControls();
    void SetScanControlsEnabled(bool enabled);

    QString FProgram;
    TScheduledTasks FTasks;
    QTabWidget* FPages = nullptr;
    std::map<QString, QCheckBox*> FBoxes;
    std::map<QString, QLineEdit*> FEdits;
    QLineEdit* FPath = nullptr;
    QLineEdit* FExpandLevels = nullptr;
    QLineEdit* FExpandMB = nullptr;
    QRadioButton* FSearchStart = nullptr;
    QRadioButton* FSearchInternet = nullptr;
    QComboBox* FMoveKind = nullptr;
    QRadioButton* FPrintComplete = nullptr;
    QRadioButton* FPrintFirstPage = nullptr;
    QRadioButton* FOnce = nullptr;
    QRadioButton* FDaily = nullptr;
    QRadioButton* FWeekly = nullptr;
    QRadioButton* FLogOn = nullptr;
    QDateEdit* FDateOnce = nullptr;
    QTimeEdit* FTimeOnce = nullptr;
    QTimeEdit* FTimeDaily = nullptr;
    QSpinBox* FEveryDays = nullptr;
    QTimeEdit* FTimeWeekly = nullptr;
    QComboBox* FWeekday = nullptr;
    QPlainTextEdit* FCommand = nullptr;
    QTreeWidget* FTasksList = nullptr;
    bool FAddingTask = false;
};

} // namespace kelvane
