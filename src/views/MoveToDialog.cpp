/*
 * Shows four exclusive choices for the checked files, with a path field and a browse button for
 * the folder and archive targets. The constructor fills the fields and the choice from the shared
 * search settings. ChoiceChanged enables only the field that belongs to the checked choice, Action
 * reads the choice back from the buttons' order, and Target returns that field's text. done writes
 * both fields and the choice back into the settings whenever the dialog closes.
 */
#include "MoveToDialog.h"

#include "search/GlobalSearchOptions.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvane {

TMoveToDialog::TMoveToDialog(TGlobalSearchOptions& settings, QWidget* parent)
    : QDialog(parent)
    , FSettings(settings)
    , FFolder(new QLineEdit(settings.MovePath, this))
    , FArchive(new QLineEdit(settings.ZipPath, this))
{
    setWindowTitle(QStringLiteral("Choose Destination"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Please choose a destination for the files that you checked. The file system structure will "
                                           "be preserved which will allow an easy restore of the files."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* grid = new QGridLayout;
    const char* const captions[] = {"Move checked files to Recycle Bin", "Delete checked files from disk",
                                    "Move checked files to path:", "Move checked files to ZIP file:"};
    // A button's index is the TMoveAction value it stands for, and Action and SetAction convert by
    // position, so the captions must stay in the enum's order: rows 2 and 3 are the folder and ZIP
    // choices that Target and ChoiceChanged test.
    for (int choice = 0; choice < 4; ++choice) {
        FChoices[size_t(choice)] = new QRadioButton(QString::fromLatin1(captions[choice]), this);
        grid->addWidget(FChoices[size_t(choice)], choice, 0);
        // The buttons share one parent, so they are exclusive and a change fires toggled for the
        // button turned off and the one turned on; ChoiceChanged reads the whole group, so either
        // call leaves the fields right.
        connect(FChoices[size_t(choice)], &QRadioButton::toggled, this, &TMoveToDialog::ChoiceChanged);
    }
    auto* browseFolder = new QPushButton(QStringLiteral("..."), this);
    auto* browseArchive = new QPushButton(QStringLiteral("..."), this);
    grid->addWidget(FFolder, 2, 1);
    grid->addWidget(browseFolder, 2, 2);
    grid->addWidget(FArchive, 3, 1);
    grid->addWidget(browseArchive, 3, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    connect(browseFolder, &QPushButton::clicked, this, [this] {
        // An empty result means the browser was cancelled, so the field keeps its text.
        const QString folder = QFileDialog::getExistingDirectory(this, {}, FFolder->text());
        if (!folder.isEmpty())
            FFolder->setText(folder);
    });
    connect(browseArchive, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, {}, FArchive->text(), QStringLiteral("ZIP files (*.zip)"));
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        // Save mode lets a name that does not exist yet be typed, and the default suffix adds
        // ".zip" when the name has none.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // an archive that exists is extended
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            FArchive->setText(dialog.selectedFiles().front());
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The settings keep only known actions: anything else opens on the trash.
    SetAction(settings.MoveAction >= 0 && settings.MoveAction <= 3 ? TMoveAction(settings.MoveAction) : TMoveAction::Trash);
    // The width is at least 520 pixels and the height comes from the layout; the size is then
    // fixed.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

TMoveAction TMoveToDialog::Action() const
{
    for (int choice = 0; choice < 4; ++choice)
        if (FChoices[size_t(choice)]->isChecked())
            return TMoveAction(choice);
    // This is reached only when no button is checked.
    return TMoveAction::Trash;
}

void TMoveToDialog::SetAction(TMoveAction action)
{
    // The enum value indexes the buttons directly, so it must be 0 to 3. ChoiceChanged is called
    // here because checking a button that is already checked emits no toggled signal.
    FChoices[size_t(action)]->setChecked(true);
    ChoiceChanged();
}

QString TMoveToDialog::Target() const
{
    switch (Action()) {
    case TMoveAction::MoveToFolder:
        return FFolder->text();
    case TMoveAction::MoveToZip:
        return FArchive->text();
    default:
        return {};
    }
}

void TMoveToDialog::ChoiceChanged()
{
    FFolder->setEnabled(Action() == TMoveAction::MoveToFolder);
    FArchive->setEnabled(Action() == TMoveAction::MoveToZip);
}

// accept and reject both end here, so the typed paths and the choice are kept after Cancel too.
void TMoveToDialog::done(int result)
{
    FSettings.MovePath = FFolder->text();
    FSettings.ZipPath = FArchive->text();
    FSettings.MoveAction = int(Action());
    QDialog::done(result);
}

} // namespace kelvane
