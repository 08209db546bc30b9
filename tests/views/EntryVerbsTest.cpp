/*
 * Checks the verbs for files and folders: clipboard formats, rename, paste as copy or move, trash
 * and delete, Open With, which menu items are enabled, and the tree's context menu. The helpers
 * use POSIX calls on byte paths, so names that are not UTF-8 can be written and read back exactly.
 * Each test makes its own temporary folder through TFixture, which removes it with all its
 * contents when the test ends. TEntryVerbs is built without a parent widget. Its questions, its
 * choice of application and its notice of changed folders are all supplied by the tests as
 * callbacks.
 */
#include "ViewTestMain.h"
#include "../TreeRemoval.h"
#include "lib/platform/LocalPath.h"
#include "app/GlobalOptions.h"
#include "app/ProgramRun.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "views/EntryVerbs.h"
#include "views/FolderTreeModel.h"
#include "views/MainForm.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane;

namespace {

// Files are written and read as bytes, so that names that are not UTF-8 work.
void WriteFile(const std::string& path, const QByteArray& bytes)
{
    // Creates or empties the file, with mode 0644.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    // A single write must take all the bytes. A short write counts as a failure.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Gives back "<missing>" when the file cannot be opened, so a comparison fails and shows the
// cause. It reads in 64 KiB pieces until end of file or an error. The 300000-byte file below takes
// four full reads and one of 37856 bytes.
QByteArray ReadFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // Uses lstat, so a symbolic link counts as present even if its target is gone.
    return ::lstat(path.c_str(), &st) == 0;
}

// The items of a menu and of its submenus.
QStringList ActionTexts(const QMenu& menu, bool enabledOnly)
{
    // Submenus are walked into, and their own entries are not listed. Separators are always
    // skipped, and disabled items are skipped only when enabledOnly is set.
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (action->menu())
            texts += ActionTexts(*action->menu(), enabledOnly);
        else if (!action->isSeparator() && (!enabledOnly || action->isEnabled()))
            texts.append(action->text());
    return texts;
}

// A folder of the test's own, removed with whatever it holds.
class TFixture {
public:
    explicit TFixture(const std::string& base = QDir::tempPath().toStdString())
    {
        std::string pattern = base + "/entry-verbs-XXXXXX";
        // mkdtemp fills in the XXXXXX in place. If it fails, FPath stays empty and Ok() gives
        // false.
        if (::mkdtemp(pattern.data()))
            FPath = pattern;
    }
    ~TFixture()
    {
        if (!FPath.empty())
            RemoveFolderAt(AT_FDCWD, FPath.c_str());
    }
    bool Ok() const { return !FPath.empty(); }
    // At("") gives the folder with a trailing slash.
    std::string At(const std::string& name) const { return FPath + "/" + name; }
    // The same path passed through FromLocalPath, which is the form the verbs take.
    QString Path(const std::string& name) const { return FromLocalPath(At(name)); }

private:
    std::string FPath;
};

} // namespace

class EntryVerbsTest : public QObject {
    Q_OBJECT
private slots:
    // Names travel through the clipboard byte for byte, in both the list of
    // URLs and the file managers' own format, which also says copy or cut.
    void clipboardFormatsRoundTrip_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cut");
        QTest::newRow("plain, copied") << QString("/data/report.txt") << false;
        QTest::newRow("reserved characters, cut") << QString("/data/100% #1 a&b ?.txt") << true;
        // These path bytes are not valid UTF-8.
        QTest::newRow("not UTF-8") << FromLocalPath("/data/caf\xe9 \xff") << false;
        QTest::newRow("non-ASCII text") << QString::fromUtf8("/données/Grüße.txt") << true;
    }
    void clipboardFormatsRoundTrip()
    {
        QFETCH(QString, path);
        QFETCH(bool, cut);
        const QStringList paths{path, "/other/file"};
        // The unique_ptr owns the returned mime data and frees it at the end of the test.
        std::unique_ptr<QMimeData> data(TEntryVerbs::MimeDataFor(paths, cut));
        // Starts as the opposite value, so the comparison below proves that PathsIn wrote the
        // flag.
        bool readCut = !cut;
        QCOMPARE(TEntryVerbs::PathsIn(data.get(), &readCut), paths);
        QCOMPARE(readCut, cut);
        // The file managers' format starts with a "cut" or "copy" line, followed by file URLs.
        QVERIFY(data->data("x-special/gnome-copied-files").startsWith(cut ? "cut\nfile:///" : "copy\nfile:///"));
        // Another program's list of URLs alone reads the same.
        QMimeData urisOnly;
        // Only the URI list is copied over, and PathsIn is called here without asking for the cut
        // flag.
        urisOnly.setData("text/uri-list", data->data("text/uri-list"));
        QCOMPARE(TEntryVerbs::PathsIn(&urisOnly), paths);
    }

    void foreignUrlsAreNotLocalPaths()
    {
        QMimeData data;
        // The comment line, the http URL and the file URL with another host are all dropped. Only
        // the localhost one becomes a path.
        data.setData("text/uri-list", "# comment\r\nhttp://host/x\r\nfile://server/share/y\r\nfile://localhost/tmp/z\r\n");
        QCOMPARE(TEntryVerbs::PathsIn(&data), QStringList{"/tmp/z"});
    }

    // A rename takes a free name; onto an existing one it asks, and a "no"
    // leaves both files as they were.
    void renameNeverReplacesUnasked()
    {
        TFixture dir;
        QVERIFY(dir.Ok());
        WriteFile(dir.At("a.txt"), "A");
        WriteFile(dir.At("b.txt"), "B");
        TEntryVerbs verbs(nullptr);
        int asked = 0;
        bool answer = false;
        verbs.SetAsk([&](const QString&) { ++asked; return answer; });
        QString error;
        // A failed rename gives back an empty path and writes its reason to error.
        QVERIFY(verbs.Rename(dir.Path("a.txt"), "b.txt", &error).isEmpty());
        QCOMPARE(asked, 1);
        QCOMPARE(ReadFile(dir.At("a.txt")), QByteArray("A"));
        QCOMPARE(ReadFile(dir.At("b.txt")), QByteArray("B"));
        QVERIFY(error.contains("already exists"));
        for (const QString& bad : {QString("x/y"), QString(".."), QString()}) {
            QVERIFY(verbs.Rename(dir.Path("a.txt"), bad, &error).isEmpty());
            QVERIFY(Exists(dir.At("a.txt")));
        }
        QCOMPARE(verbs.Rename(dir.Path("a.txt"), FromLocalPath("c\xe9.txt")), dir.Path("c\xe9.txt"));
        QCOMPARE(ReadFile(dir.At("c\xe9.txt")), QByteArray("A"));
        answer = true;
        // With a "yes" the rename replaces b.txt. The count of 2 shows that the bad names and the
        // free name did not ask.
        QCOMPARE(verbs.Rename(dir.Path("c\xe9.txt"), "b.txt"), dir.Path("b.txt"));
        QCOMPARE(ReadFile(dir.At("b.txt")), QByteArray("A"));
        QCOMPARE(asked, 2);
    }

    // Pasting copies, or for cut entries moves, files and folders into the
    // folder with their bytes; what is already there is never replaced.
    // The moves run within one file system and into /dev/shm (another one).
    void pasteCopiesAndMoves_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("targetBase");
        QTest::newRow("copy") << false << QString();
        QTest::newRow("move") << true << QString();
        QTest::newRow("copy to another file system") << false << QString("/dev/shm");
        QTest::newRow("move to another file system") << true << QString("/dev/shm");
    }
    void pasteCopiesAndMoves()
    {
        QFETCH(bool, cut);
        QFETCH(QString, targetBase);
        // The test is skipped where /dev/shm cannot be written to.
        if (!targetBase.isEmpty() && !QFileInfo(targetBase).isWritable())
            QSKIP("no /dev/shm here");
        TFixture source;
        TFixture target(targetBase.isEmpty() ? QDir::tempPath().toStdString() : targetBase.toStdString());
        QVERIFY(source.Ok() && target.Ok());
        QVERIFY(::mkdir(source.At("tree").c_str(), 0755) == 0 && ::mkdir(source.At("tree/inner").c_str(), 0755) == 0);
        // Larger than one 64 KiB read, so the copy cannot be done in one piece.
        const QByteArray big(300000, 'x');
        WriteFile(source.At("tree/inner/big.bin"), big);
        WriteFile(source.At("odd \xff.txt"), "odd");
        WriteFile(source.At("taken.txt"), "new");
        WriteFile(target.At("taken.txt"), "old");

        TEntryVerbs verbs(nullptr);
        QStringList changed;
        // Records the folders that the verbs report as changed on disk.
        verbs.SetDiskChanged([&](const QStringList& folders) { changed = folders; });
        QGuiApplication::clipboard()->setMimeData(
            TEntryVerbs::MimeDataFor({source.Path("tree"), source.Path("odd \xff.txt"), source.Path("taken.txt")}, cut));
        QVERIFY(verbs.CanPaste());
        const TFileOperationReport report = verbs.Paste(target.Path(""));
        // The tree and the odd name count as done. The taken name fails, and both copies of that
        // file keep their bytes.
        QCOMPARE(report.Done, 2);
        QCOMPARE(report.Failures, QStringList{source.Path("taken.txt") + ": already exists at the destination"});
        QCOMPARE(ReadFile(target.At("tree/inner/big.bin")), big);
        QCOMPARE(ReadFile(target.At("odd \xff.txt")), QByteArray("odd"));
        QCOMPARE(ReadFile(target.At("taken.txt")), QByteArray("old"));
        QCOMPARE(ReadFile(source.At("taken.txt")), QByteArray("new"));
        QCOMPARE(Exists(source.At("tree")), !cut);
        QCOMPARE(Exists(source.At("odd \xff.txt")), !cut);
        // The target folder may be reported with or without its trailing slash.
        QVERIFY(changed.contains(target.Path("")) || changed.contains(target.Path("").chopped(1)));
        // A paste that failed in part keeps the clipboard for another try.
        QVERIFY(verbs.CanPaste());
    }

    void folderIsNeverPastedIntoItself()
    {
        TFixture dir;
        QVERIFY(dir.Ok());
        QVERIFY(::mkdir(dir.At("tree").c_str(), 0755) == 0);
        TEntryVerbs verbs(nullptr);
        QGuiApplication::clipboard()->setMimeData(TEntryVerbs::MimeDataFor({dir.Path("tree")}, true));
        // A cut folder pasted into itself is refused with a message, and it stays where it is.
        const TFileOperationReport report = verbs.Paste(dir.Path("tree"));
        QCOMPARE(report.Failures, QStringList{dir.Path("tree") + ": the target folder lies inside it"});
        QVERIFY(Exists(dir.At("tree")));
    }

    // Delete goes to the trash of the user's data folder; a trash that
    // cannot take the file leaves it where it is. Deleting for good needs
    // a "yes".
    void trashAndDelete()
    {
        TFixture dir;
        QVERIFY(dir.Ok());
        WriteFile(dir.At("keep.txt"), "k");
        WriteFile(dir.At("gone.txt"), "g");
        TEntryVerbs verbs(nullptr);
        // Points XDG_DATA_HOME into the fixture, so the trash used is home/Trash inside it.
        TEnvironmentValue data("XDG_DATA_HOME", QByteArray::fromStdString(dir.At("home")));
        {
            // A name the trash's index cannot hold: refused, and kept.
            const std::string longName(NAME_MAX - 5, 'n');
            // The name fits the file system but is refused by the trash.
            WriteFile(dir.At(longName), "l");
            QCOMPARE(verbs.Trash({dir.Path(longName)}).Failures,
                     QStringList{dir.Path(longName) + ": the name is too long for the trash"});
            QCOMPARE(ReadFile(dir.At(longName)), QByteArray("l"));
        }
        {
            const TFileOperationReport report = verbs.Trash({dir.Path("gone.txt")});
            QVERIFY2(report.Ok(), qPrintable(report.Failures.join('\n')));
            QVERIFY(!Exists(dir.At("gone.txt")));
            QCOMPARE(ReadFile(dir.At("home/Trash/files/gone.txt")), QByteArray("g"));
        }
        bool answer = false;
        verbs.SetAsk([&](const QString&) { return answer; });
        // With a "no", nothing is deleted and the count of done items is 0.
        QCOMPARE(verbs.Delete({dir.Path("keep.txt")}).Done, 0);
        QVERIFY(Exists(dir.At("keep.txt")));
        answer = true;
        QCOMPARE(verbs.Delete({dir.Path("keep.txt")}).Done, 1);
        QVERIFY(!Exists(dir.At("keep.txt")));
    }

    // "Open With..." offers the desktop's applications for the file's type
    // and starts the chosen one with the file's name as one argument, never
    // through a shell.
    void openWithStartsTheChosenApplication()
    {
        TFixture dir;
        QVERIFY(dir.Ok());
        // The quote, $HOME, semicolon, backticks and double quotes would all be acted on by a
        // shell. The copy only appears if the name reaches cp as a single argument.
        const std::string name = "it's a $HOME; `x` \"q\".txt";
        WriteFile(dir.At(name), "text");
        // The desktop entry is placed in the applications folder under the current XDG_DATA_HOME,
        // where the search for applications looks.
        const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        QVERIFY(QDir().mkpath(applications));
        QFile entry(applications + "/kelvane-test-copier.desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // %f becomes the file's path. The MimeType line matches the plain-text file, and the
        // output path is quoted in the Exec line.
        entry.write(QString("[Desktop Entry]\nType=Application\nName=Copier\nExec=/bin/cp %f \"%1\"\nMimeType=text/plain;\n")
                        .arg(dir.Path("copy.txt"))
                        .toUtf8());
        entry.close();
        TEntryVerbs verbs(nullptr);
        QStringList offered;
        verbs.SetChooseApplication([&](const QString&, const std::vector<TDesktopApplication>& found) {
            for (const TDesktopApplication& application : found)
                offered.append(application.Name);
            // Returns the index of Copier in the offered list, or -1 if it was not offered.
            return int(offered.indexOf("Copier"));
        });
        QVERIFY(verbs.OpenWith(dir.Path(name)));
        QVERIFY2(offered.contains("Copier"), qPrintable(offered.join(',')));
        // Polls for the copy, because the started program runs on its own.
        QTRY_COMPARE(ReadFile(dir.At("copy.txt")), QByteArray("text"));
        // Removes the desktop entry so that it does not show up in later runs.
        QFile::remove(entry.fileName());
    }

    // The menu offers what fits the entries: one entry can be renamed and
    // shown, several only opened, copied, cut, trashed or deleted; a shared
    // machine only copies.
    void menuOffersTheVerbsThatFit_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QStringList>("enabled");
        const QString all = "&Open,Open &With...,Open &Containing Folder,Cu&t,&Copy,&Paste,Rena&me,&Delete,Delete &Permanently,P&roperties";
        QTest::newRow("one") << 1 << false << all.split(',');
        QTest::newRow("several") << 2 << false << QString("&Open,Cu&t,&Copy,&Paste,&Delete,Delete &Permanently").split(',');
        QTest::newRow("none") << 0 << false << QStringList{"&Paste"};
        QTest::newRow("restricted") << 1 << true << QStringList{"&Copy"};
    }
    void menuOffersTheVerbsThatFit()
    {
        QFETCH(int, entries);
        QFETCH(bool, restricted);
        QFETCH(QStringList, enabled);
        // The clipboard holds an entry, so Paste is enabled even when no entries are selected.
        QGuiApplication::clipboard()->setMimeData(TEntryVerbs::MimeDataFor({"/tmp/x"}, false));
        TEntryVerbs verbs(nullptr);
        verbs.SetRestricted(restricted);
        QMenu menu;
        // mid passes 0, 1 or 2 of the paths, as the row asks.
        verbs.AddToMenu(menu, QStringList{"/tmp/a", "/tmp/b"}.mid(0, entries), "/tmp");
        // Disabled items stay in the menu, so there are always ten.
        QCOMPARE(ActionTexts(menu, false).size(), 10);
        QCOMPARE(ActionTexts(menu, true), enabled);
    }

    // The tree's menu of a folder below a root carries the verbs, new
    // folders and the tree's own commands.
    void treeMenuOfAFolder()
    {
        TGlobalOptions options;
        // The form reads the global options, which are set here and cleared after the form is
        // gone.
        SetGlobalOptions(&options);
        TFixture dir;
        QVERIFY(dir.Ok() && ::mkdir(dir.At("sub").c_str(), 0755) == 0);
        TRoots roots;
        TProgramRun run(options, {});
        QStringList texts;
        {
            // The form lives only in this block, so it is destroyed before roots.Clear and before
            // the global options are cleared.
            TMainForm form(options, run, &roots);
            form.resize(900, 560);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // The spy is made before the scan starts, so the ScanEnded signal cannot be missed.
            // The wait allows up to 20 s.
            QSignalSpy ended(&roots, &TRoots::ScanEnded);
            form.ScanPath(dir.Path(""));
            QVERIFY(ended.wait(20000));
            TFolderData* root = roots.Items().front()->RootFolder.get();
            // Showing the root in the tree gives the "sub" row a place on screen, so visualRect
            // returns an area for it.
            form.ShowFolderInTree(root);
            TFolderData* sub = nullptr;
            for (TFolderData* child : root->Children())
                if (child->GetDisplayName() == "sub")
                    sub = child;
            QVERIFY(sub);
            const QModelIndex index = form.TreeModel()->IndexOf(sub);
            const QRect rect = form.Tree()->visualRect(index);
            // Queued before the request below, so it runs while the popup is open. If no popup is
            // active it returns, texts stays empty, and the checks at the end fail.
            QTimer::singleShot(0, this, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                texts = ActionTexts(*menu, false);
                // When KELVANE_SCREENSHOT_DIR is set, the form is saved with the menu drawn at its
                // screen position.
                if (const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR"); !shots.isEmpty()) {
                    QPixmap shot = form.grab();
                    QPainter painter(&shot);
                    painter.drawPixmap(form.mapFromGlobal(menu->pos()), menu->grab());
                    painter.end();
                    shot.save(shots + "/context-menu.png");
                }
                // Closing the menu lets the context-menu request return.
                menu->close();
            });
            // Sends the signal directly at the center of the row, as a right click there would.
            emit form.Tree()->customContextMenuRequested(rect.center());
        }
        roots.Clear();
        SetGlobalOptions(nullptr);
        for (const char* entry : {"&Open", "Cu&t", "&Copy", "&Paste", "Rena&me", "&Delete", "Delete &Permanently", "P&roperties",
                                  "New Folder", "Copy &Branch Data to Clipboard", "&Find Deepest Nesting"})
            QVERIFY2(texts.contains(entry), entry);
    }
};

int main(int argc, char** argv)
{
    return RunViewTests<EntryVerbsTest>(argc, argv);
}

#include "EntryVerbsTest.moc"
