/*
 * Builds the seven tabs of the options dialog, shows the incoming settings in their controls and
 * copies the controls back. FOriginal keeps the settings as they came in and FSettings is the
 * working copy. Fill runs once after every page exists, and Collect copies every control, the
 * columns page included, into FSettings. Controls that change how a scan counts call MarkRescan,
 * which collects and compares with FOriginal to relabel OK as Rescan while roots are loaded.
 * accept collects once more and keeps the dialog open while RangeError reports a problem.
 */
#include "OptionDlg.h"

#include "ColumnsPage.h"
#include "lib/ApplicationInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvane {
namespace {

// The bold factor's upper limit while it is a percentage.
constexpr int PercentMaximum = 100;
// The bold factor's upper limit in megabytes; it still fits in a QSpinBox's int range.
constexpr int MegabytesMaximum = 2000000000;

// Gives a widget an object name and hands the same pointer back, so a control can be created and
// named in one expression.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox* AddCheckBox(QBoxLayout* layout, const QString& caption, const char* name)
{
    auto* box = Named(new QCheckBox(caption), name);
    layout->addWidget(box);
    return box;
}

// QSpinBox clamps any value set later into this inclusive range.
QSpinBox* SpinBox(int min, int max, const char* name)
{
    auto* box = Named(new QSpinBox, name);
    box->setRange(min, max);
    return box;
}

// A row of a caption with its control, the caption naming the control for
// its keyboard shortcut.
QHBoxLayout* AddRow(QBoxLayout* layout, const QString& caption, QWidget* control, QLabel** label = nullptr)
{
    // The row holds the label at 0, the control at 1 and the stretch at 2, and it is returned so
    // that callers can add widgets before the stretch.
    auto* row = new QHBoxLayout;
    auto* text = new QLabel(caption);
    text->setBuddy(control);
    row->addWidget(text);
    row->addWidget(control);
    row->addStretch();
    layout->addLayout(row);
    if (label)
        *label = text;
    return row;
}

// Zero stands for the original size. Other sizes are right-aligned to five places and followed by
// a note when one is known: 4096 gives " 4096 Bytes (FAT32/NTFS default)", 1024 gives " 1024
// Bytes", and 65536 gives "65536 Bytes (64 KB)".
QString ClusterSizeCaption(quint32 size)
{
    static const QHash<quint32, const char*> notes{{512, " (Floppy)"}, {2048, " (CD-ROM)"}, {4096, " (FAT32/NTFS default)"},
        {8192, " (FAT 256-511 MB)"}, {16384, " (FAT 512-1023 MB)"}, {32768, " (FAT 1024-2047 MB)"}, {65536, " (64 KB)"}};
    if (size == 0)
        return QStringLiteral("Original");
    return QStringLiteral("%1 Bytes").arg(size, 5) + QLatin1String(notes.value(size, ""));
}

} // namespace

// FOriginal and FSettings both start as the given settings; only FSettings is edited, and
// FOriginal serves as the base that MarkRescan compares against.
TOptionDlg::TOptionDlg(const TOptionSettings& settings, int rootCount, bool columnAvailable, int page, QWidget* parent)
    : QDialog(parent)
    , FOriginal(settings)
    , FSettings(settings)
    , FRootCount(rootCount)
{
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - ") + tr("Options"));
    auto* layout = new QVBoxLayout(this);
    FPages = Named(new QTabWidget(this), "Pages");
    FPages->addTab(CreateViewPage(), tr("View"));
    FPages->addTab(CreateScanPage(), tr("Scan"));
    FPages->addTab(CreateIncludeExcludePage(), tr("Include / Exclude"));
    FColumnsPage = new TColumnsPage(FSettings, FPages);
    FPages->addTab(FColumnsPage, tr("Columns / Export"));
    FPages->addTab(CreateStartupPage(), tr("Startup"));
    FPages->addTab(CreateShellPage(columnAvailable), tr("Shell Extensions"));
    FPages->addTab(CreateMailPage(), tr("E-mail"));
    layout->addWidget(FPages, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FOk = Named(buttons->button(QDialogButtonBox::Ok), "OkButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TOptionDlg::reject);
    // While a caption is being edited on the columns page, OK stops being the default button, so
    // Enter ends the edit instead of closing the dialog.
    connect(FColumnsPage, &TColumnsPage::CaptionEditing, this, [this](bool editing) { FOk->setDefault(!editing); });
    layout->addWidget(buttons);

    // Fill must come after every page is built, because it sets controls on all of them.
    Fill();
    // An out-of-range page is clamped: 99 opens the last tab and -3 opens the first.
    FPages->setCurrentIndex(qBound(0, page, FPages->count() - 1));
    if (page == pgColumns) {
        // When the columns page opens with emDetailsView or a lower medium, it is switched to
        // emExcel before focus goes to the medium list.
        if (FColumnsPage->Medium() <= emDetailsView)
            FColumnsPage->SelectMedium(emExcel);
        FColumnsPage->MediumList()->setFocus();
    }
}

QWidget* TOptionDlg::CreateViewPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    FDecimals = SpinBox(0, 9, "Decimals");
    AddRow(layout, tr("&Decimal(s)"), FDecimals);
    FBoldFactor = SpinBox(1, PercentMaximum, "BoldFactor");
    FBoldUnit = Named(new QComboBox, "BoldFactorType");
    FBoldUnit->addItems({tr("% of the scanned folder"), tr("Megabytes")});
    // Inserting at 2 puts the unit box right after the spin box and before the row's stretch.
    AddRow(layout, tr("Show Folders in &bold that are larger than"), FBoldFactor)->insertWidget(2, FBoldUnit);
    // The combo's index is compared with the enum value, the same equivalence that Fill and
    // Collect rely on when they cast between the two.
    connect(FBoldUnit, &QComboBox::currentIndexChanged, this, [this](int unit) {
        // A percentage above 100 shows as 100.
        FBoldFactor->setMaximum(unit == TGlobalOptions::bft_percent ? PercentMaximum : MegabytesMaximum);
    });
    FBoldForPrinting = AddCheckBox(layout, tr("&Use this setting for Printed Reports too"), "BoldForPrinting");
    FMRUMaximum = SpinBox(0, 32, "MRUMaximum");
    AddRow(layout, tr("&Number of Folders in the recently used list"), FMRUMaximum);
    FColorForCompressed = AddCheckBox(layout, tr("Different &Color for Compressed Files and Folders"), "ColorForCompressed");
    FUpdateRightPane = AddCheckBox(layout, tr("&Automatically Update Right Pane During Scan"), "UpdateRightPane");
    FRefreshInterval = Named(new QSlider(Qt::Horizontal), "RefreshInterval");
    // There are 15 positions from 2000 to 16000 in steps of 1000. "More often" sits at the low
    // end, so a smaller value refreshes more often.
    FRefreshInterval->setRange(2000, 16000);
    FRefreshInterval->setSingleStep(1000);
    FRefreshInterval->setPageStep(1000);
    FRefreshInterval->setTickInterval(1000);
    FRefreshInterval->setTickPosition(QSlider::TicksBelow);
    auto* sliderRow = new QHBoxLayout;
    // Only the left label is the slider's buddy, so its shortcut moves the focus to the slider;
    // UpdateEnabling dims both labels along with it.
    FSliderLabels = {new QLabel(tr("&More often")), new QLabel(tr("Less often"))};
    FSliderLabels.front()->setBuddy(FRefreshInterval);
    sliderRow->addSpacing(20);
    sliderRow->addWidget(FSliderLabels.front());
    sliderRow->addWidget(FRefreshInterval, 1);
    sliderRow->addWidget(FSliderLabels.back());
    layout->addLayout(sliderRow);
    connect(FUpdateRightPane, &QCheckBox::toggled, this, &TOptionDlg::UpdateEnabling);
    FShowLongTooltips = AddCheckBox(layout, tr("Show long &Tooltips in the Directory Tree"), "ShowLongTooltips");
    FShowDateAndTime = AddCheckBox(layout, tr("Show &Time with Date Values"), "ShowDateAndTime");
    FIconsOnFileExt = AddCheckBox(layout, tr("D&etermine Icons based on File Extension only (faster)"), "DetermineIconsOnFileExt");
    FIndicatorBars = AddCheckBox(layout, tr("Show &Gradient Bars as Size Indicators in Directory Tree"), "ShowInidcatorBarsInTree");
    layout->addStretch();
    return page;
}

QWidget* TOptionDlg::CreateScanPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    FThreadPriority = Named(new QComboBox, "ThreadPriority");
    // Collect casts the index to TThreadPriority, so the items must follow that enum's order; Fill
    // clamps an out-of-range value into the list.
    FThreadPriority->addItems({tr("Idle priority"), tr("Lowest priority"), tr("Lower priority"), tr("Normal priority"), tr("Higher priority")});
    AddRow(layout, tr("&Thread Priority:"), FThreadPriority);
    FGroupUsers = AddCheckBox(layout, tr("Create Statistics on File &Owners (slower)"), "GroupUsers");
    FGroupExtensions = AddCheckBox(layout, tr("Create Statistics on File &Extensions"), "GroupExtensions");
    FShowErrors = AddCheckBox(layout, tr("&Show Error Messages"), "ShowErrors");
    FFollowLinks = AddCheckBox(layout, tr("&Follow Mount Points and Symbolic Links"), "FollowReparsePoints");
    FClusterSize = Named(new QComboBox, "ClusterSize");
    // Each item carries its raw size as data, so Fill finds the item by value and Collect reads
    // the size back, whatever the caption says.
    for (quint32 size : ClusterSizeChoices())
        FClusterSize->addItem(ClusterSizeCaption(size), size);
    AddRow(layout, tr("User &Defined Cluster Size"), FClusterSize);
    // These two controls, like the include and exclude controls, change what a scan counts, so
    // they may turn OK into Rescan.
    connect(FClusterSize, &QComboBox::currentIndexChanged, this, &TOptionDlg::MarkRescan);
    connect(FFollowLinks, &QCheckBox::toggled, this, &TOptionDlg::MarkRescan);
    layout->addStretch();
    return page;
}

QWidget* TOptionDlg::CreateIncludeExcludePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* include = new QGroupBox(tr("Includes"), page);
    auto* includeBox = new QVBoxLayout(include);
    FIncludeText = Named(new QLineEdit, "IncludeText");
    QLabel* label = nullptr;
    AddRow(includeBox, tr("&File Types:"), FIncludeText, &label);
    FIncludeText->setMinimumWidth(240);
    // The day count is kept only while the box is checked: Collect stores 0 otherwise, and Fill
    // checks the box only for a count above 0.
    FCreatedDays = Named(new QCheckBox(tr("Include only files &created in the past:")), "CreatedDays");
    FCreatedDayCount = SpinBox(0, 9999, "CreatedDayCount");
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(FCreatedDays);
    daysRow->addWidget(FCreatedDayCount);
    daysRow->addWidget(new QLabel(tr("days")));
    daysRow->addStretch();
    includeBox->addLayout(daysRow);
    FArchiveBit = AddCheckBox(includeBox, tr("Include only Files with &Archive Bit Set"), "ArchiveBitFilesOnly");
    layout->addWidget(include);

    auto* exclude = new QGroupBox(tr("Excludes"), page);
    auto* excludeBox = new QGridLayout(exclude);
    FPatternEdit = Named(new QLineEdit, "PatternEdit");
    FAddPattern = Named(new QPushButton(tr("&Add Pattern")), "AddPattern");
    FRemovePattern = Named(new QPushButton(tr("&Remove Pattern")), "RemovePattern");
    FPatternList = Named(new QListWidget, "PatternList");
    excludeBox->addWidget(FPatternEdit, 0, 0);
    excludeBox->addWidget(FAddPattern, 0, 1);
    excludeBox->addWidget(FPatternList, 1, 0);
    excludeBox->addWidget(FRemovePattern, 1, 1, Qt::AlignTop);
    layout->addWidget(exclude, 1);

    // textEdited fires only on typing, not on Fill's setText, so this edit needs no signal
    // blocker.
    connect(FIncludeText, &QLineEdit::textEdited, this, &TOptionDlg::MarkRescan);
    connect(FCreatedDays, &QCheckBox::toggled, this, [this] {
        UpdateEnabling();
        MarkRescan();
    });
    connect(FCreatedDayCount, &QSpinBox::valueChanged, this, &TOptionDlg::MarkRescan);
    connect(FArchiveBit, &QCheckBox::toggled, this, &TOptionDlg::MarkRescan);
    connect(FAddPattern, &QPushButton::clicked, this, &TOptionDlg::AddPattern);
    connect(FRemovePattern, &QPushButton::clicked, this, &TOptionDlg::RemovePattern);
    // Enter in the pattern edit adds the pattern instead of closing the dialog.
    FPatternEdit->installEventFilter(this);
    // The Remove button is enabled only while a pattern is selected.
    connect(FPatternList, &QListWidget::currentRowChanged, this, &TOptionDlg::UpdateEnabling);
    return page;
}

QWidget* TOptionDlg::CreateStartupPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(tr("When starting the application without a path to scan, then"), page);
    auto* box = new QVBoxLayout(group);
    FStartNothing = Named(new QRadioButton(tr("&Do nothing")), "StartNothing");
    FStartLastPaths = Named(new QRadioButton(tr("&Scan the same paths as last time")), "StartLastPaths");
    FStartListedPaths = Named(new QRadioButton(tr("&Always scan these paths:")), "StartListedPaths");
    box->addWidget(FStartNothing);
    box->addWidget(FStartLastPaths);
    box->addWidget(FStartListedPaths);
    // StartupPathCount fields are built. Stored paths beyond that count get no field, and Collect
    // then rebuilds the list from the fields.
    for (int i = 0; i < StartupPathCount; ++i) {
        auto* path = new QLineEdit(group);
        path->setObjectName(QStringLiteral("StartupPath%1").arg(i));
        FStartupPaths.append(path);
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(path);
        box->addLayout(row);
    }
    connect(FStartListedPaths, &QRadioButton::toggled, this, &TOptionDlg::UpdateEnabling);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget* TOptionDlg::CreateShellPage(bool columnAvailable)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* menu = new QGroupBox(tr("Explorer Context Menu"), page);
    auto* menuBox = new QVBoxLayout(menu);
    FFolderMenuEntry = AddCheckBox(menuBox, tr("&Show Kelvane in Explorer Context Menu of current user"), "FolderMenuEntry");
    layout->addWidget(menu);
    auto* column = new QGroupBox(tr("Explorer Column"), page);
    auto* columnBox = new QVBoxLayout(column);
    FShellColumn = AddCheckBox(columnBox, tr("&Make available Kelvane column in Explorer Details View"), "ShellColumn");
    FShellColumnUnit = Named(new QComboBox, "ShellColumnUnit");
    FShellColumnUnit->addItems({tr("Bytes"), tr("KB"), tr("MB")});
    FShellColumnDecimals = SpinBox(0, 8, "ShellColumnDecimals");
    AddRow(columnBox, tr("&Unit:"), FShellColumnUnit);
    AddRow(columnBox, tr("&Decimals:"), FShellColumnDecimals);
    // With the column unavailable, the box stays disabled: Fill shows it unchecked and Collect
    // leaves the stored value as it was.
    if (!columnAvailable) {
        FShellColumn->setEnabled(false);
        FShellColumn->setToolTip(tr("The file manager's folder-size column is not installed"));
    }
    connect(FShellColumn, &QCheckBox::toggled, this, &TOptionDlg::UpdateEnabling);
    layout->addWidget(column);
    layout->addStretch();
    return page;
}

QWidget* TOptionDlg::CreateMailPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    FSmtpServer = Named(new QLineEdit, "SmtpServer");
    FSmtpPort = SpinBox(0, 65535, "SmtpPort");
    // Port 0 is shown as "usual port" instead of the number.
    FSmtpPort->setSpecialValueText(tr("usual port"));
    FSmtpSecurity = Named(new QComboBox, "SmtpSecurity");
    FSmtpSecurity->addItems({tr("None"), tr("STARTTLS"), tr("TLS")});
    FSmtpUser = Named(new QLineEdit, "SmtpUser");
    FSmtpSender = Named(new QLineEdit, "SmtpSender");
    FSmtpSender->setPlaceholderText(tr("the login name at this host"));
    form->addRow(tr("&Server:"), FSmtpServer);
    form->addRow(tr("&Port:"), FSmtpPort);
    form->addRow(tr("&Encryption:"), FSmtpSecurity);
    form->addRow(tr("&User:"), FSmtpUser);
    form->addRow(tr("Se&nder:"), FSmtpSender);
    auto* note = new QLabel(tr("The password is read from the keyring, never from the settings."));
    note->setWordWrap(true);
    form->addRow(note);
    return page;
}

void TOptionDlg::Fill()
{
    const TOptionSettings& s = FSettings;
    // Signals from these controls would call MarkRescan, which collects half-filled controls into
    // FSettings. They are blocked until Fill returns.
    const QSignalBlocker blockers[] = {QSignalBlocker(FClusterSize), QSignalBlocker(FCreatedDays),
        QSignalBlocker(FCreatedDayCount), QSignalBlocker(FArchiveBit), QSignalBlocker(FFollowLinks)};
    FDecimals->setValue(s.Decimals);
    FBoldUnit->setCurrentIndex(int(s.BoldFactorType));
    // The maximum is set before the value. Otherwise a megabyte value such as 500 would be clamped
    // to 100 by a percentage maximum left over from before.
    FBoldFactor->setMaximum(s.BoldFactorType == TGlobalOptions::bft_percent ? PercentMaximum : MegabytesMaximum);
    FBoldFactor->setValue(s.BoldFactor);
    FBoldForPrinting->setChecked(s.BoldForPrinting);
    FMRUMaximum->setValue(s.MRUMaximum);
    FColorForCompressed->setChecked(s.ColorForCompressed);
    FUpdateRightPane->setChecked(s.UpdateRightPane);
    FRefreshInterval->setValue(s.RefreshInterval);
    FShowLongTooltips->setChecked(s.ShowLongTooltips);
    FShowDateAndTime->setChecked(s.ShowDateAndTime);
    FIconsOnFileExt->setChecked(s.DetermineIconsOnFileExt);
    FIndicatorBars->setChecked(s.ShowIndicatorBarsInTree);
    FThreadPriority->setCurrentIndex(qBound(0, int(s.ThreadPriority), FThreadPriority->count() - 1));
    FGroupUsers->setChecked(s.GroupUsers);
    FGroupExtensions->setChecked(s.GroupExtensions);
    FShowErrors->setChecked(s.ShowErrors);
    FFollowLinks->setChecked(s.FollowReparsePoints);
    // findData returns -1 for a size that is not among the choices, which shows as the first
    // entry.
    FClusterSize->setCurrentIndex(qMax(0, FClusterSize->findData(s.ClusterSize)));
    FIncludeText->setText(s.IncludeText);
    FCreatedDays->setChecked(s.CreatedPastDaysOnly > 0);
    FCreatedDayCount->setValue(s.CreatedPastDaysOnly);
    FArchiveBit->setChecked(s.ArchiveBitFilesOnly);
    FPatternList->clear();
    FPatternList->addItems(s.ExcludePatterns);
    FStartNothing->setChecked(s.StartupBehaviour == TGlobalOptions::sbNothing);
    FStartLastPaths->setChecked(s.StartupBehaviour == TGlobalOptions::sbLastPaths);
    FStartListedPaths->setChecked(s.StartupBehaviour == TGlobalOptions::sbSpecifiedPaths);
    // The path fields are filled only for the listed-paths behaviour and are emptied otherwise;
    // value(i) gives an empty string past the list's end.
    for (int i = 0; i < StartupPathCount; ++i)
        FStartupPaths[i]->setText(s.StartupBehaviour == TGlobalOptions::sbSpecifiedPaths ? s.StartupPaths.value(i) : QString());
    FFolderMenuEntry->setChecked(s.FolderMenuEntry);
    // An unavailable column always shows unchecked, whatever is stored.
    FShellColumn->setChecked(s.ShellColumnEnabled && FShellColumn->isEnabled());
    FShellColumnUnit->setCurrentIndex(qBound(0, s.ShellColumnUnit, 2));
    FShellColumnDecimals->setValue(s.ShellColumnDecimals);
    FSmtpServer->setText(s.SmtpServer);
    FSmtpPort->setValue(s.SmtpPort);
    FSmtpSecurity->setCurrentIndex(int(s.SmtpSecurity));
    FSmtpUser->setText(s.SmtpUser);
    FSmtpSender->setText(s.SmtpSender);
    // The caption goes back to OK because the controls now show the incoming settings, so no
    // rescan is pending.
    FOk->setText(tr("OK"));
    UpdateEnabling();
}

void TOptionDlg::Collect()
{
    // The columns page writes into the same FSettings, so it is stored first and the fields below
    // are set after it.
    FColumnsPage->Store();
    TOptionSettings& s = FSettings;
    s.Decimals = FDecimals->value();
    s.BoldFactorType = TGlobalOptions::TBoldFactorType(FBoldUnit->currentIndex());
    s.BoldFactor = FBoldFactor->value();
    s.BoldForPrinting = FBoldForPrinting->isChecked();
    s.MRUMaximum = FMRUMaximum->value();
    s.ColorForCompressed = FColorForCompressed->isChecked();
    s.UpdateRightPane = FUpdateRightPane->isChecked();
    s.RefreshInterval = FRefreshInterval->value();
    s.ShowLongTooltips = FShowLongTooltips->isChecked();
    s.ShowDateAndTime = FShowDateAndTime->isChecked();
    s.DetermineIconsOnFileExt = FIconsOnFileExt->isChecked();
    s.ShowIndicatorBarsInTree = FIndicatorBars->isChecked();
    s.ThreadPriority = TThreadPriority(FThreadPriority->currentIndex());
    s.GroupUsers = FGroupUsers->isChecked();
    s.GroupExtensions = FGroupExtensions->isChecked();
    s.ShowErrors = FShowErrors->isChecked();
    s.FollowReparsePoints = FFollowLinks->isChecked();
    s.ClusterSize = FClusterSize->currentData().toUInt();
    s.IncludeText = FIncludeText->text().trimmed();
    // An unchecked box stores 0, which Fill reads as unchecked next time.
    s.CreatedPastDaysOnly = FCreatedDays->isChecked() ? FCreatedDayCount->value() : 0;
    s.ArchiveBitFilesOnly = FArchiveBit->isChecked();
    s.ExcludePatterns.clear();
    for (int i = 0; i < FPatternList->count(); ++i)
        s.ExcludePatterns.append(FPatternList->item(i)->text());
    s.StartupBehaviour = FStartListedPaths->isChecked() ? TGlobalOptions::sbSpecifiedPaths
        : FStartLastPaths->isChecked()                  ? TGlobalOptions::sbLastPaths
                                                        : TGlobalOptions::sbNothing;
    // The path list is replaced only when the listed-paths behaviour is chosen, and blank fields
    // are dropped: "/a", "", " /b " becomes "/a", "/b". With another behaviour the old list stays
    // untouched.
    if (s.StartupBehaviour == TGlobalOptions::sbSpecifiedPaths) {
        s.StartupPaths.clear();
        for (const QLineEdit* path : FStartupPaths)
            if (!path->text().trimmed().isEmpty())
                s.StartupPaths.append(path->text().trimmed());
    }
    s.FolderMenuEntry = FFolderMenuEntry->isChecked();
    if (FShellColumn->isEnabled())
        s.ShellColumnEnabled = FShellColumn->isChecked();
    s.ShellColumnUnit = FShellColumnUnit->currentIndex();
    s.ShellColumnDecimals = FShellColumnDecimals->value();
    s.SmtpServer = FSmtpServer->text().trimmed();
    s.SmtpPort = FSmtpPort->value();
    s.SmtpSecurity = TGlobalOptions::TSmtpSecurity(FSmtpSecurity->currentIndex());
    s.SmtpUser = FSmtpUser->text().trimmed();
    s.SmtpSender = FSmtpSender->text().trimmed();
}

// With no roots loaded there is nothing to rescan, so the caption stays OK and nothing is
// collected. Otherwise FSettings is updated now, and accept collects it again anyway.
void TOptionDlg::MarkRescan()
{
    if (FRootCount == 0)
        return;
    Collect();
    FRescan = FSettings.DecidesScanDifferently(FOriginal);
    FOk->setText(FRescan ? tr("&Rescan") : tr("OK"));
}

void TOptionDlg::AddPattern()
{
    // Patterns are trimmed and uppercased, and a pattern already in the list is added again. Empty
    // input adds nothing but still clears the edit and keeps the focus there.
    const QString pattern = FPatternEdit->text().trimmed().toUpper();
    if (!pattern.isEmpty()) {
        FPatternList->addItem(pattern);
        MarkRescan();
    }
    FPatternEdit->clear();
    FPatternEdit->setFocus();
}

void TOptionDlg::RemovePattern()
{
    const int row = FPatternList->currentRow();
    if (row < 0)
        return;
    delete FPatternList->takeItem(row);
    // The selection moves to the row that took the removed one's place, or to the new last row.
    // Removing row 2 of three selects row 1, and emptying the list gives -1, which disables
    // Remove.
    FPatternList->setCurrentRow(qMin(row, FPatternList->count() - 1));
    MarkRescan();
}

void TOptionDlg::UpdateEnabling()
{
    const bool slider = FUpdateRightPane->isChecked();
    FRefreshInterval->setEnabled(slider);
    for (QLabel* label : FSliderLabels)
        label->setEnabled(slider);
    FCreatedDayCount->setEnabled(FCreatedDays->isChecked());
    FRemovePattern->setEnabled(FPatternList->currentRow() >= 0);
    for (QLineEdit* path : FStartupPaths)
        path->setEnabled(FStartListedPaths->isChecked());
    const bool column = FShellColumn->isChecked();
    FShellColumnUnit->setEnabled(column);
    FShellColumnDecimals->setEnabled(column);
}

bool TOptionDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FPatternEdit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        (event->type() == QEvent::FocusIn ? FAddPattern : FOk)->setDefault(true);
    return QDialog::eventFilter(watched, event);
}

void TOptionDlg::accept()
{
    Collect();
    // The controls keep their values in range; settings that came in out of
    // range are shown at the page holding them and never stored.
    if (const QString error = FSettings.RangeError(); !error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), error);
        // The dialog stays open with FSettings already holding the collected values, so pressing
        // OK again checks them afresh.
        return;
    }
    QDialog::accept();
}

} // namespace kelvane
