#pragma once
#include "app/OptionSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;

namespace kelvane {

// The options dialog's page of the columns and exports of each medium:
// which columns show, in which order, how wide on paper, and the medium's
// export settings. Edits go into the settings it was given.
class TColumnsPage : public QWidget {
    Q_OBJECT
public:
    TColumnsPage(TOptionSettings& settings, QWidget* parent = nullptr);

    // Writes the shown medium's list and fields into the settings.
    void Store();
    void SelectMedium(int medium);
    int Medium() const { return FMedium; }
    QListWidget* ColumnList() const { return FColumns; }
    QComboBox* MediumList() const { return FMediumList; }

signals:
    // A caption is being edited: OK must not take Enter then.
    void CaptionEditing(bool editing);

private:
    void ShowMedium(int medium);
    void StoreWidth();
    void MoveSelected(int by);
    void UpdateMoveButtons();

    TOptionSettings& FSettings;
    int FMedium = -1;
    int FWidthColumn = -1; // the column whose width the field shows
    QComboBox* FMediumList = nullptr;
    QListWidget* FColumns = nullptr;
    QPushButton* FUp = nullptr;
    QPushButton* FDown = nullptr;
    QWidget* FWidthPanel = nullptr;
    QSpinBox* FWidth = nullptr;
    QWidget* FPathPanel = nullptr;
    QLabel* FPathLabel = nullptr;
    QLineEdit* FPath = nullptr;
    QGroupBox* FExportPanel = nullptr;
    QRadioButton* FFullBranch = nullptr;
    QRadioButton* FExpandedOnly = nullptr;
    QGroupBox* FHeaderPanel = nullptr;
    QCheckBox* FIncludeHeader = nullptr;
};

} // namespace kelvane
