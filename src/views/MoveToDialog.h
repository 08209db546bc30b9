#pragma once
#include "search/SearchTypes.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QRadioButton;

namespace kelvane {

class TGlobalSearchOptions;

// Asks what becomes of the checked files: the trash, deleted, moved below a
// folder keeping their paths, or moved into a ZIP archive. Opens with the
// last choice and targets and keeps them when it closes.
class TMoveToDialog : public QDialog {
    Q_OBJECT
public:
    TMoveToDialog(TGlobalSearchOptions& settings, QWidget* parent = nullptr);

    TMoveAction Action() const;
    void SetAction(TMoveAction action);
    // The folder or archive the chosen action needs (empty for the others).
    QString Target() const;
    QLineEdit* FolderField() const { return FFolder; }
    QLineEdit* ArchiveField() const { return FArchive; }

    void done(int result) override;

private:
    void ChoiceChanged();

    TGlobalSearchOptions& FSettings;
    std::array<QRadioButton*, 4> FChoices{};
    QLineEdit* FFolder;
    QLineEdit* FArchive;
};

} // namespace kelvane
