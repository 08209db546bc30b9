#pragma once
#include "app/OptionSettings.h"

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace kelvane {

class TColumnsPage;

// The options dialog: edits a copy of the settings; the caller takes the
// result over when the dialog is accepted. The OK button becomes "&Rescan"
// once a value that decides what a scan collects has changed while trees
// are shown.
class TOptionDlg : public QDialog {
    Q_OBJECT
public:
    enum TPage { pgView = 0, pgScan, pgIncludeExclude, pgColumns, pgStartup, pgShell, pgMail };

    // rootCount: the scanned trees (a rescan is offered only with some);
    // columnAvailable: whether the file manager's column is installed.
    TOptionDlg(const TOptionSettings& settings, int rootCount, bool columnAvailable, int page, QWidget* parent = nullptr);

    // The edited settings; complete after the dialog was accepted.
    const TOptionSettings& Settings() const { return FSettings; }
    bool RescanChosen() const { return FRescan; }
    QPushButton* OkButton() const { return FOk; }
    QTabWidget* Pages() const { return FPages; }
    TColumnsPage* ColumnsPage() const { return FColumnsPage; }

    static constexpr int StartupPathCount = 5;

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateViewPage();
    QWidget* CreateScanPage();
    QWidget* CreateIncludeExcludePage();
    QWidget* CreateStartupPage();
    QWidget* CreateShellPage(bool columnAvailable);
    QWidget* CreateMailPage();
    void Fill();
    // Takes the controls' values into FSettings.
    void Collect();
    void MarkRescan();
    void AddPattern();
    void RemovePattern();
    void UpdateEnabling();

    const TOptionSettings FOriginal;
    TOptionSettings FSettings;
    const int FRootCount;
    bool FRescan = false;

    QTabWidget* FPages = nullptr;
    QPushButton* FOk = nullptr;
    TColumnsPage* FColumnsPage = nullptr;
    // View
    QSpinBox* FDecimals = nullptr;
    QSpinBox* FBoldFactor = nullptr;
    QComboBox* FBoldUnit = nullptr;
    QCheckBox* FBoldForPrinting = nullptr;
    QSpinBox* FMRUMaximum = nullptr;
    QCheckBox* FColorForCompressed = nullptr;
    QCheckBox* FUpdateRightPane = nullptr;
    QSlider* FRefreshInterval = nullptr;
    QList<QLabel*> FSliderLabels;
    QCheckBox* FShowLongTooltips = nullptr;
    QCheckBox* FShowDateAndTime = nullptr;
    QCheckBox* FIconsOnFileExt = nullptr;
    QCheckBox* FIndicatorBars = nullptr;
    // Scan
    QComboBox* FThreadPriority = nullptr;
    QCheckBox* FGroupUsers = nullptr;
    QCheckBox* FGroupExtensions = nullptr;
    QCheckBox* FShowErrors = nullptr;
    QCheckBox* FFollowLinks = nullptr;
    QComboBox* FClusterSize = nullptr;
    // Include / exclude
    QLineEdit* FIncludeText = nullptr;
    QCheckBox* FCreatedDays = nullptr;
    QSpinBox* FCreatedDayCount = nullptr;
    QCheckBox* FArchiveBit = nullptr;
    QLineEdit* FPatternEdit = nullptr;
    QPushButton* FAddPattern = nullptr;
    QPushButton* FRemovePattern = nullptr;
    QListWidget* FPatternList = nullptr;
    // Start-up
    QRadioButton* FStartNothing = nullptr;
    QRadioButton* FStartLastPaths = nullptr;
    QRadioButton* FStartListedPaths = nullptr;
    QList<QLineEdit*> FStartupPaths;
    // Desktop integration
    QCheckBox* FFolderMenuEntry = nullptr;
    QCheckBox* FShellColumn = nullptr;
    QComboBox* FShellColumnUnit = nullptr;
    QSpinBox* FShellColumnDecimals = nullptr;
    // Mail
    QLineEdit* FSmtpServer = nullptr;
    QSpinBox* FSmtpPort = nullptr;
    QComboBox* FSmtpSecurity = nullptr;
    QLineEdit* FSmtpUser = nullptr;
    QLineEdit* FSmtpSender = nullptr;
};

} // namespace kelvane
