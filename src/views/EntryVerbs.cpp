/*
 * Carries out file actions on paths from the views and exchanges paths with the clipboard and with
 * drags. Paths are written as file URLs in both text/uri-list and the copied-files format, which
 * starts with "copy" or "cut"; PathsIn reads them back and prefers the copied-files form.
 * Transfer, Trash and Delete turn the paths into TFoundFile records stamped with their current
 * type, size and time, and hand them to the file operations. Finish then reports any failures and
 * passes the touched folders to the DiskChanged callback. Every verb that changes the disk returns
 * early while restricted; questions, name prompts and the application choice go through
 * replaceable callbacks.
 */
#include "EntryVerbs.h"

#include "FileManagerActions.h"
#include "OpenWithDialog.h"
#include "lib/BraskPathList.h"
#include "lib/EventLog.h"
#include "lib/platform/LocalPath.h"
#include "lib/platform/Paths.h"
#include "search/FileCopy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace kelvane {
namespace {

const QString UriListFormat = QStringLiteral("text/uri-list");
const QString CopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");

// A file URL that keeps every byte of the name (QUrl would turn bytes that
// are not UTF-8 into replacement characters).
QByteArray FileUrl(const QString& path)
{
    return "file://" + QByteArray::fromStdString(ToLocalPath(path)).toPercentEncoding("/");
}

QString PathOfUrl(const QByteArray& url)
{
    // Lines of a text/uri-list end in CR LF, so trimming removes the CR that splitting on LF
    // leaves behind.
    const QByteArray trimmed = url.trimmed();
    if (!trimmed.startsWith("file://"))
        return {};
    QByteArray rest = trimmed.mid(7);
    if (!rest.startsWith('/')) { // file://host/path: only this machine's files
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0 || rest.left(slash) != "localhost")
            return {};
        rest = rest.mid(slash);
    }
    // Percent escapes are decoded on the raw bytes and only then converted to a path, so names
    // that are not UTF-8 survive the round trip with FileUrl.
    return FromLocalPath(QByteArray::fromPercentEncoding(rest).toStdString());
}

// The entry as it is now, for the engine's operations (which leave alone
// what changed in between).
TFoundFile FoundFileAt(const QString& path)
{
    TFoundFile file;
    file.Path = path;
    struct stat st;
    // lstat does not follow links, so a link is recorded as itself and not as the folder it points
    // at; when lstat fails only Path is filled and the other fields keep their defaults.
    if (::lstat(ToLocalPath(path).c_str(), &st) == 0) {
        file.IsFolder = S_ISDIR(st.st_mode);
        file.Size = file.IsFolder ? 0 : int64_t(st.st_size);
        // The modification time in nanoseconds. Example: 2 s and 5 ns give 2000000005.
        file.LastWriteTime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return file;
}

// The paths go through a TBraskPathList first; the list's Paths(), not the given list, decide
// which records are made and in what order.
std::vector<TFoundFile> FoundFiles(const QStringList& paths)
{
    TBraskPathList list;
    for (const QString& path : paths)
        list.Add(path);
    std::vector<TFoundFile> files;
    for (const QString& path : list.Paths())
        files.push_back(FoundFileAt(path));
    return files;
}

QStringList ParentFolders(const QStringList& paths)
{
    QStringList folders;
    // Each parent folder appears once, in the order it is first met, so two entries of the same
    // folder give one folder.
    for (const QString& path : paths)
        if (!folders.contains(ExtractFileDir(path)))
            folders.append(ExtractFileDir(path));
    return folders;
}

bool IsPlainName(const QString& name)
{
    // A name must be a single path component: not empty, not "." or "..", with no slash and no
    // NUL, so a rename or a new folder cannot leave the parent folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

} // namespace

// The defaults ask through modal dialogs over the window; each can be replaced through its setter.
// FDiskChanged starts empty, and Finish checks it before calling.
TEntryVerbs::TEntryVerbs(QWidget* window) : QObject(window), FWindow(window)
{
    FAsk = [this](const QString& question) {
        return QMessageBox::question(FWindow, QApplication::applicationDisplayName(), question) == QMessageBox::Yes;
    };
    FAskName = [this](const QString& title, const QString& current) {
        return QInputDialog::getText(FWindow, title, tr("Name:"), QLineEdit::Normal, current);
    };
    FChooseApplication = [this](const QString& path, const std::vector<TDesktopApplication>& applications) {
        TOpenWithDialog dialog(path, applications, FWindow);
        dialog.exec();
        return dialog.Chosen();
    };
}

QMimeData* TEntryVerbs::MimeDataFor(const QStringList& paths, bool cut)
{
    QByteArray uris;
    QByteArray copied = cut ? "cut" : "copy";
    QStringList text;
    for (const QString& path : paths) {
        uris += FileUrl(path) + "\r\n";
        copied += "\n" + FileUrl(path);
        text.append(path);
    }
    // The caller owns the new object; CopyToClipboard hands it to the clipboard, which takes
    // ownership.
    auto* data = new QMimeData;
    data->setData(UriListFormat, uris);
    data->setData(CopiedFilesFormat, copied);
    data->setText(text.join(QLatin1Char('\n')));
    return data;
}

QStringList TEntryVerbs::PathsIn(const QMimeData* data, bool* cut)
{
    QStringList paths;
    if (cut)
        *cut = false;
    if (!data)
        return paths;
    QList<QByteArray> lines;
    // The copied-files form is used when present because only it tells cut from copy. Its first
    // line is that verb, so it is removed before paths are read.
    if (data->hasFormat(CopiedFilesFormat)) {
        lines = data->data(CopiedFilesFormat).split('\n');
        if (cut && !lines.isEmpty())
            *cut = lines.front().trimmed() == "cut";
        if (!lines.isEmpty())
            lines.removeFirst();
    } else {
        lines = data->data(UriListFormat).split('\n');
    }
    // Lines starting with "#" are uri-list comments; lines that are not local file URLs give empty
    // paths and are skipped.
    for (const QByteArray& line : lines)
        if (!line.startsWith('#'))
            if (const QString path = PathOfUrl(line); !path.isEmpty())
                paths.append(path);
    return paths;
}

void TEntryVerbs::Open(const QStringList& paths)
{
    for (const QString& path : paths)
        if (!OpenWithDesktop(path))
            ShowMessage(EEventType::Error, tr("No program opens %1").arg(path));
}

bool TEntryVerbs::OpenWith(const QString& path)
{
    if (FRestricted)
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const std::vector<TDesktopApplication> applications = DesktopApplicationsFor(type.name());
    if (applications.empty()) {
        ShowMessage(EEventType::Warning, tr("No application is known for files of type \"%1\"").arg(type.comment()));
        return false;
    }
    const int chosen = FChooseApplication(path, applications);
    // Any index outside the list, such as -1 from a cancelled choice, counts as no choice.
    if (chosen < 0 || chosen >= int(applications.size()))
        return false;
    // The program and its arguments as they are: no shell sees the name.
    const QStringList command = ApplicationCommand(applications[size_t(chosen)], path);
    if (command.isEmpty() || !QProcess::startDetached(command.front(), command.mid(1))) {
        ShowMessage(EEventType::Error, tr("%1 could not be started").arg(applications[size_t(chosen)].Name));
        return false;
    }
    return true;
}

void TEntryVerbs::OpenContainingFolder(const QString& path)
{
    ShowInFileManager(path);
}

void TEntryVerbs::ShowProperties(const QString& path)
{
    if (!ShowFileManagerProperties(path))
        ShowMessage(EEventType::Warning, tr("The file manager did not answer"));
}

void TEntryVerbs::CopyToClipboard(const QStringList& paths, bool cut)
{
    QGuiApplication::clipboard()->setMimeData(MimeDataFor(paths, cut));
}

bool TEntryVerbs::CanPaste() const
{
    // Restricted machines never paste, so the Paste item stays disabled there.
    return !FRestricted && !PathsIn(QGuiApplication::clipboard()->mimeData()).isEmpty();
}

TFileOperationReport TEntryVerbs::Paste(const QString& folder)
{
    bool cut = false;
    const QStringList paths = PathsIn(QGuiApplication::clipboard()->mimeData(), &cut);
    TFileOperationReport report = Transfer(paths, folder, cut);
    if (cut && report.Ok())
        QGuiApplication::clipboard()->clear(); // the cut entries are no longer where they were
    return report;
}

TFileOperationReport TEntryVerbs::Drop(const QMimeData* data, const QString& folder, bool move)
{
    return Transfer(PathsIn(data), folder, move);
}

TFileOperationReport TEntryVerbs::Transfer(const QStringList& paths, const QString& folder, bool move)
{
    // With nothing to do, or no target folder, an empty report is returned and DiskChanged is not
    // called.
    if (FRestricted || paths.isEmpty() || folder.isEmpty())
        return {};
    const std::vector<TFoundFile> files = FoundFiles(paths);
    TFileOperationReport report = move ? MoveIntoFolder(files, folder) : CopyIntoFolder(files, folder);
    // A move changes the sources' folders as well as the target; a copy changes only the target.
    // Example: moving /a/x and /b/y into /c passes on the folders holding /a/x and /b/y, then /c.
    Finish(report, move ? ParentFolders(paths) + QStringList{folder} : QStringList{folder});
    return report;
}

QString TEntryVerbs::Rename(const QString& path, const QString& newName, QString* error)
{
    const QString folder = ExtractFileDir(path);
    const QString target = IncludeTrailingPathDelimiter(folder) + newName;
    QString reason;
    if (FRestricted) {
        reason = tr("Not allowed on this machine");
    } else if (!IsPlainName(newName)) {
        reason = tr("\"%1\" is not a file name").arg(newName);
    } else if (newName == ExtractFileName(path)) {
        return path;
    } else {
        const std::string from = ToLocalPath(path);
        const std::string to = ToLocalPath(target);
        // The name is taken only when nothing has it; an existing entry is
        // replaced only after the user agreed.
        int done = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // errno is copied before FAsk runs, since further calls may overwrite it.
        int failure = done == 0 ? 0 : errno;
        if (failure == EEXIST && FAsk(tr("\"%1\" already exists. Replace it?").arg(target))) {
            // Plain renameat replaces the existing target, and it runs only after the user said
            // yes.
            done = ::renameat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
            failure = done == 0 ? 0 : errno;
        }
        if (done == 0) {
            // Only the entry's own folder changed.
            Finish({}, {folder});
            return target;
        }
        // A declined replacement still holds EEXIST and gives the "already exists" text; other
        // failures get the system's message.
        reason = failure == EEXIST ? tr("\"%1\" already exists").arg(target) : ErrorText(failure);
    }
    if (error)
        *error = reason;
    return {};
}

QString TEntryVerbs::AskAndRename(const QString& path)
{
    const QString name = FAskName(tr("Rename"), ExtractFileName(path));
    if (name.isEmpty())
        return {};
    QString error;
    const QString renamed = Rename(path, name, &error);
    if (renamed.isEmpty() && !error.isEmpty())
        ShowMessage(EEventType::Error, error);
    return renamed;
}

TFileOperationReport TEntryVerbs::Trash(const QStringList& paths)
{
    if (FRestricted || paths.isEmpty())
        return {};
    const TFileOperationReport report = MoveToTrash(FoundFiles(paths));
    Finish(report, ParentFolders(paths));
    return report;
}

TFileOperationReport TEntryVerbs::Delete(const QStringList& paths)
{
    if (FRestricted || paths.isEmpty())
        return {};
    // The question names the entry when there is one; otherwise it gives the count.
    const QString question = paths.size() == 1 ? tr("Delete \"%1\" for good? It does not go to the trash.").arg(paths.front())
                                               : tr("Delete these %1 entries for good? They do not go to the trash.").arg(paths.size());
    if (!FAsk(question))
        return {};
    const TFileOperationReport report = DeleteFiles(FoundFiles(paths));
    Finish(report, ParentFolders(paths));
    return report;
}

QString TEntryVerbs::NewFolder(const QString& parent)
{
    if (FRestricted)
        return {};
    const QString name = FAskName(tr("New Folder"), tr("New Folder"));
    if (name.isEmpty())
        return {};
    const QString path = IncludeTrailingPathDelimiter(parent) + name;
    // The || skips mkdir for an invalid name. The mode 0777 is narrowed by the process umask.
    if (!IsPlainName(name) || ::mkdir(ToLocalPath(path).c_str(), 0777) != 0) {
        // IsPlainName is checked again to choose the reason: a bad name gets "not a file name", a
        // failed mkdir its errno text.
        ShowMessage(EEventType::Error, tr("The folder %1 cannot be made: %2").arg(path, IsPlainName(name) ? ErrorText(errno) : tr("not a file name")));
        return {};
    }
    Finish({}, {parent});
    return path;
}

void TEntryVerbs::Finish(const TFileOperationReport& report, const QStringList& touched)
{
    if (!report.Ok())
        ShowMessage(EEventType::Error, tr("An error occurred during this operation: \n%1").arg(report.Failures.join(QLatin1Char('\n'))));
    // The callback runs whether or not the report is Ok, with the folders the caller listed.
    if (FDiskChanged)
        FDiskChanged(touched);
}

void TEntryVerbs::AddToMenu(QMenu& menu, const QStringList& paths, const QString& pasteFolder)
{
    const bool any = !paths.isEmpty();
    const bool one = paths.size() == 1;
    // desktop is false on restricted machines. Copy is the only entry item not tied to it; Paste
    // depends on CanPaste, which is also false when restricted.
    const bool desktop = !FRestricted;
    const QString first = any ? paths.front() : QString();
    // The lambdas capture the path list by value, so each item acts on the paths as they were when
    // the menu was built.
    menu.addAction(tr("&Open"), this, [this, paths] { Open(paths); })->setEnabled(any && desktop);
    menu.addAction(tr("Open &With..."), this, [this, first] { OpenWith(first); })->setEnabled(one && desktop);
    menu.addAction(tr("Open &Containing Folder"), this, [this, first] { OpenContainingFolder(first); })->setEnabled(one && desktop);
    menu.addSeparator();
    QAction* cut = menu.addAction(tr("Cu&t"), this, [this, paths] { CopyToClipboard(paths, true); });
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(any && desktop);
    QAction* copy = menu.addAction(tr("&Copy"), this, [this, paths] { CopyToClipboard(paths, false); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(any);
    QAction* paste = menu.addAction(tr("&Paste"), this, [this, pasteFolder] { Paste(pasteFolder); });
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(!pasteFolder.isEmpty() && CanPaste());
    menu.addSeparator();
    QAction* rename = menu.addAction(tr("Rena&me"), this, [this, first] { AskAndRename(first); });
    rename->setShortcut(Qt::Key_F2);
    rename->setEnabled(one && desktop);
    // The plain Delete item moves to the trash; Shift+Delete asks first and then deletes for good.
    QAction* trash = menu.addAction(tr("&Delete"), this, [this, paths] { Trash(paths); });
    trash->setShortcut(QKeySequence::Delete);
    trash->setEnabled(any && desktop);
    QAction* remove = menu.addAction(tr("Delete &Permanently"), this, [this, paths] { Delete(paths); });
    remove->setShortcut(Qt::SHIFT | Qt::Key_Delete);
    remove->setEnabled(any && desktop);
    menu.addSeparator();
    menu.addAction(tr("P&roperties"), this, [this, first] { ShowProperties(first); })->setEnabled(one && desktop);
}

} // namespace kelvane
