#pragma once
#include <QFileDialog>

namespace kelvane {

// "Select Directory...": a folder browser with the computer's drives in its
// side bar and a button for the computer itself, which stands for every
// drive of the drive list.
class TSelectDirectoryDialog : public QFileDialog {
    Q_OBJECT
public:
    TSelectDirectoryDialog(QWidget* parent, const QStringList& drives);

    // The button for the whole computer was chosen.
    bool IsComputerChosen() const { return FComputer; }
    // The folder chosen otherwise.
    QString Folder() const;

private:
    bool FComputer = false;
};

} // namespace kelvane
