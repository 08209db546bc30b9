/*
 * Edits the column layout of each medium. The combo box picks a medium, and the list shows every
 * column in that medium's order, with a check for visibility and an editable caption; the buttons
 * move the selected row. Edits stay in the widgets until Store copies the order, checks, captions,
 * path, export and header choices into FSettings. Store runs before each medium switch, and
 * ShowMedium then reloads the widgets from FSettings. Widths are stored only for the print medium,
 * by StoreWidth as the selected row changes.
 */
#include "ColumnsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvane {
namespace {

// Every column of a medium, visible or not, in the medium's order.
std::vector<int> ListOrder(const TColumnLayout& layout, int medium)
{
    // Starts from every view type in numeric order, so columns with equal positions keep that
    // order through the stable sort.
    std::vector<int> types(viewtypes::ViewTypeCount);
    for (int t = 0; t < viewtypes::ViewTypeCount; ++t)
        types[size_t(t)] = t;
    std::stable_sort(types.begin(), types.end(), [&](int a, int b) {
        return layout.Column(a).Media[size_t(medium)].OrderPosition < layout.Column(b).Media[size_t(medium)].OrderPosition;
    });
    return types;
}

} // namespace

TColumnsPage::TColumnsPage(TOptionSettings& settings, QWidget* parent)
    : QWidget(parent)
    , FSettings(settings)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* mediumLabel = new QLabel(tr("&Visible Columns of:"), this);
    FMediumList = new QComboBox(this);
    FMediumList->setObjectName(QStringLiteral("MediumList"));
    for (int m = 0; m < MediumCount; ++m)
        FMediumList->addItem(tr(MediumName(m)));
    mediumLabel->setBuddy(FMediumList);
    top->addWidget(mediumLabel);
    top->addWidget(FMediumList, 1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    FColumns = new QListWidget(this);
    FColumns->setObjectName(QStringLiteral("ColumnList"));
    // Captions are edited with the edit key or a click on the selected row.
    FColumns->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    middle->addWidget(FColumns, 1);
    auto* buttons = new QVBoxLayout;
    FUp = new QPushButton(tr("Move Column up"), this);
    FUp->setObjectName(QStringLiteral("MoveUp"));
    FDown = new QPushButton(tr("Move Column Down"), this);
    FDown->setObjectName(QStringLiteral("MoveDown"));
    buttons->addWidget(FUp);
    buttons->addWidget(FDown);
    buttons->addStretch();
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);

    FWidthPanel = new QWidget(this);
    auto* widthRow = new QHBoxLayout(FWidthPanel);
    widthRow->setContentsMargins(0, 0, 0, 0);
    auto* widthLabel = new QLabel(tr("&Size of colum (in pixels):"), FWidthPanel);
    FWidth = new QSpinBox(FWidthPanel);
    FWidth->setObjectName(QStringLiteral("ColumnWidth"));
    FWidth->setRange(0, 4000);
    FWidth->setSingleStep(10);
    widthLabel->setBuddy(FWidth);
    widthRow->addWidget(widthLabel);
    widthRow->addWidget(FWidth);
    widthRow->addStretch();
    layout->addWidget(FWidthPanel);

    FPathPanel = new QWidget(this);
    auto* pathRow = new QHBoxLayout(FPathPanel);
    pathRow->setContentsMargins(0, 0, 0, 0);
    FPathLabel = new QLabel(FPathPanel);
    FPath = new QLineEdit(FPathPanel);
    FPath->setObjectName(QStringLiteral("MediumPath"));
    FPathLabel->setBuddy(FPath);
    auto* browse = new QToolButton(FPathPanel);
    browse->setText(QStringLiteral("..."));
    pathRow->addWidget(FPathLabel);
    pathRow->addWidget(FPath, 1);
    pathRow->addWidget(browse);
    layout->addWidget(FPathPanel);
    connect(browse, &QToolButton::clicked, this, [this] {
        const bool excel = FMedium == emExcel;
        const QString file = QFileDialog::getSaveFileName(this, FPathLabel->text().remove(QLatin1Char('&')), FPath->text(),
            excel ? tr("Spreadsheet (*.xlsx *.xls);;All files (*)") : tr("CSS Stylesheet (*.css);;All files (*)"), nullptr,
            QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty())
            FPath->setText(file);
    });

    auto* exportRow = new QHBoxLayout;
    FExportPanel = new QGroupBox(tr("Export:"), this);
    auto* exportBox = new QVBoxLayout(FExportPanel);
    FFullBranch = new QRadioButton(tr("&Full branch"), FExportPanel);
    FFullBranch->setObjectName(QStringLiteral("FullBranch"));
    FExpandedOnly = new QRadioButton(tr("&Expanded Folders only"), FExportPanel);
    FExpandedOnly->setObjectName(QStringLiteral("ExpandedOnly"));
    exportBox->addWidget(FFullBranch);
    exportBox->addWidget(FExpandedOnly);
    FHeaderPanel = new QGroupBox(tr("Header:"), this);
    auto* headerBox = new QVBoxLayout(FHeaderPanel);
    FIncludeHeader = new QCheckBox(tr("&Include in Export"), FHeaderPanel);
    FIncludeHeader->setObjectName(QStringLiteral("IncludeHeader"));
    headerBox->addWidget(FIncludeHeader);
    headerBox->addStretch();
    exportRow->addWidget(FExportPanel);
    exportRow->addWidget(FHeaderPanel);
    layout->addLayout(exportRow);

    connect(FMediumList, &QComboBox::currentIndexChanged, this, [this](int medium) {
        // Store writes the widgets into the old medium before ShowMedium replaces FMedium and
        // refills the list; in the other order the new medium would receive the old one's rows.
        Store();
        ShowMedium(medium);
    });
    connect(FColumns, &QListWidget::currentRowChanged, this, [this](int row) {
        // The previous column's width is stored before FWidthColumn moves to the new row.
        StoreWidth();
        // Each row holds its view type, not its position, because rows move.
        FWidthColumn = row < 0 ? -1 : FColumns->item(row)->data(Qt::UserRole).toInt();
        if (FWidthColumn >= 0)
            FWidth->setValue(FSettings.Columns.Column(FWidthColumn).Media[size_t(FMedium)].Width);
        UpdateMoveButtons();
    });
    connect(FUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(FDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    // CaptionEditing is true while a caption editor is open: activation starts it, and closing the
    // editor or changing an item ends it.
    connect(FColumns->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { emit CaptionEditing(false); });
    connect(FColumns, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { emit CaptionEditing(false); });
    connect(FColumns, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { emit CaptionEditing(true); });
    // The signal sent when the first medium was added came before the connection, so the first
    // medium is shown here directly.
    ShowMedium(0);
}

void TColumnsPage::SelectMedium(int medium)
{
    FMediumList->setCurrentIndex(medium);
}

void TColumnsPage::StoreWidth()
{
    // Only the print medium shows the width box, so widths of other media are left untouched.
    if (FWidthColumn >= 0 && FMedium == emPrint)
        FSettings.Columns.Column(FWidthColumn).Media[size_t(FMedium)].Width = FWidth->value();
}

void TColumnsPage::Store()
{
    // Before any medium has been shown there is nothing to store.
    if (FMedium < 0)
        return;
    StoreWidth();
    for (int row = 0; row < FColumns->count(); ++row) {
        const QListWidgetItem* item = FColumns->item(row);
        TColumnLayout::TColumn& column = FSettings.Columns.Column(item->data(Qt::UserRole).toInt());
        // The caption belongs to the column, not the medium, so a caption edited under one medium
        // applies to all.
        column.Header = item->text();
        column.Media[size_t(FMedium)].Visible = item->checkState() == Qt::Checked;
        // A row's position becomes its order: a column moved to the top gets 0.
        column.Media[size_t(FMedium)].OrderPosition = row;
    }
    if (FMedium == emExcel)
        FSettings.DefaultExcelExportFileW = FPath->text();
    else if (FMedium == emHtml)
        FSettings.HTMLStyleSheet = FPath->text();
    // The details view has no export or header panel, so its flags are kept.
    if (FMedium != emDetailsView) {
        FSettings.ExportFullBranch[size_t(FMedium)] = FFullBranch->isChecked();
        FSettings.IncludeHeader[size_t(FMedium)] = FIncludeHeader->isChecked();
    }
}

void TColumnsPage::ShowMedium(int medium)
{
    FMedium = medium;
    // With no column selected, the currentRowChanged sent by setCurrentRow below stores nothing,
    // so the old medium's width is not written into the new medium.
    FWidthColumn = -1;
    {
        // Blocking keeps clearing and filling the list from sending currentRowChanged and
        // itemChanged.
        const QSignalBlocker block(FColumns);
        FColumns->clear();
        for (int type : ListOrder(FSettings.Columns, medium)) {
            auto* item = new QListWidgetItem(FSettings.Columns.Header(type), FColumns);
            item->setData(Qt::UserRole, type);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
            item->setCheckState(FSettings.Columns.IsVisible(medium, type) ? Qt::Checked : Qt::Unchecked);
        }
    }
    FWidthPanel->setVisible(medium == emPrint);
    FPathPanel->setVisible(medium == emExcel || medium == emHtml);
    if (medium == emExcel) {
        FPathLabel->setText(tr("&Default Export File:"));
        FPath->setText(FSettings.DefaultExcelExportFileW);
    } else if (medium == emHtml) {
        FPathLabel->setText(tr("&Optional Style Sheet:"));
        FPath->setText(FSettings.HTMLStyleSheet);
    }
    FExportPanel->setVisible(medium != emDetailsView);
    FHeaderPanel->setVisible(medium != emDetailsView);
    (FSettings.ExportFullBranch[size_t(medium)] ? FFullBranch : FExpandedOnly)->setChecked(true);
    FIncludeHeader->setChecked(FSettings.IncludeHeader[size_t(medium)]);
    // After the clear no row is current, so selecting row 0 always sends currentRowChanged, which
    // loads that column's width.
    FColumns->setCurrentRow(0);
    UpdateMoveButtons();
}

void TColumnsPage::MoveSelected(int by)
{
    const int row = FColumns->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= FColumns->count())
        return;
    // Signals are blocked during the move, so FWidthColumn still names the moved column, and its
    // width is stored first.
    StoreWidth();
    const QSignalBlocker block(FColumns);
    // Taking and reinserting moves the item together with its view type, check state and caption.
    QListWidgetItem* item = FColumns->takeItem(row);
    FColumns->insertItem(to, item);
    FColumns->setCurrentRow(to);
    FColumns->setFocus();
    UpdateMoveButtons();
}

void TColumnsPage::UpdateMoveButtons()
{
    const int row = FColumns->currentRow();
    FUp->setEnabled(row > 0);
    FDown->setEnabled(row >= 0 && row < FColumns->count() - 1);
}

} // namespace kelvane
