#pragma once
#include "lib/DesktopApplications.h"
#include "search/FileOperations.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QMenu;
class QMimeData;
class QWidget;

namespace kelvane {

// What the user can do with one or several files and folders of the views:
// open them, show them in the file manager, copy or cut them to the
// clipboard, paste or drop entries into a folder, rename, trash or delete
// them, make a new folder. Nothing on the disk is ever replaced unasked, and
// a failed trash never deletes. After a change on the disk the changed
// folders are handed to the DiskChanged callback.
class TEntryVerbs : public QObject {
    Q_OBJECT
public:
    // Answers a yes/no question (true: yes); asks for a name (empty: cancelled).
    using TAsk = std::function<bool(const QString& question)>;
    using TAskName = std::function<QString(const QString& title, const QString& current)>;
    using TDiskChanged = std::function<void(const QStringList& folders)>;
    // Chooses among the applications for a file: the index, or -1 for none.
    using TChooseApplication = std::function<int(const QString& path, const std::vector<TDesktopApplication>& applications)>;

    explicit TEntryVerbs(QWidget* window);

    void SetAsk(TAsk ask) { FAsk = std::move(ask); }
    void SetAskName(TAskName ask) { FAskName = std::move(ask); }
    void SetDiskChanged(TDiskChanged changed) { FDiskChanged = std::move(changed); }
    void SetChooseApplication(TChooseApplication choose) { FChooseApplication = std::move(choose); }
    // Shared machines: no programs, no file manager, no changes on the disk.
    void SetRestricted(bool restricted) { FRestricted = restricted; }

    // The clipboard forms of a list of paths: "text/uri-list", the file
    // managers' "x-special/gnome-copied-files" ("copy" or "cut" first) and
    // plain text. File names that are not UTF-8 are kept byte for byte.
    static QMimeData* MimeDataFor(const QStringList& paths, bool cut);
    // The local paths a clipboard or drop holds; cut tells whether they were cut.
    static QStringList PathsIn(const QMimeData* data, bool* cut = nullptr);

    void Open(const QStringList& paths);
    // Lets the user choose an application for the file and starts it with
    // the file; false when none was chosen or it did not start.
    bool OpenWith(const QString& path);
    void OpenContainingFolder(const QString& path);
    void ShowProperties(const QString& path);
    void CopyToClipboard(const QStringList& paths, bool cut);
    bool CanPaste() const;
    // Pastes the clipboard into the folder: cut entries are moved (and the
    // clipboard emptied), copied ones copied.
    TFileOperationReport Paste(const QString& folder);
    // Copies or moves the dropped entries into the folder.
    TFileOperationReport Drop(const QMimeData* data, const QString& folder, bool move);
    // Renames in the entry's folder; the new path, or empty after a refusal
    // or a failure (error says which).
    QString Rename(const QString& path, const QString& newName, QString* error = nullptr);
    // Asks for the name, then renames.
    QString AskAndRename(const QString& path);
    TFileOperationReport Trash(const QStringList& paths);
    // Deletes for good after the user agreed; nothing without agreement.
    TFileOperationReport Delete(const QStringList& paths);
    // Asks for a name and makes the folder in parent; its path or empty.
    QString NewFolder(const QString& parent);

    // The verbs for the entries, and "Paste" into pasteFolder when given.
    void AddToMenu(QMenu& menu, const QStringList& paths, const QString& pasteFolder);

private:
    TFileOperationReport Transfer(const QStringList& paths, const QString& folder, bool move);
    // Tells the user what failed and hands the touched folders on.
    void Finish(const TFileOperationReport& report, const QStringList& touched);

    QWidget* FWindow;
    TAsk FAsk;
    TAskName FAskName;
    TDiskChanged FDiskChanged;
    TChooseApplication FChooseApplication;
    bool FRestricted = false;
};

} // namespace kelvane
