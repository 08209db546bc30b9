#include "ViewTestMain.h"
#include "WindowSession.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "views/FolderTreeModel.h"
#include "views/FolderTreemap.h"
#include "views/MainForm.h"
#include "views/TreemapPage.h"

#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace kelvane;
using namespace kelvane::viewtypes;

// The treemap page in the main window, offscreen, on a scanned fixture:
//   a/ (big.bin 60,000, x.txt 10,000), b/ (c.dat 30,000), r.txt 5,000.
// The extensions page lists .bin, .dat and .txt in that order, so their
// files are red, green and yellow, the palette's first three colours.
class TreemapPageTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QSettings().clear();
        QVERIFY(QDir().mkpath(FTree.filePath("a")));
        QVERIFY(QDir().mkpath(FTree.filePath("b")));
        Write("a/big.bin", 60000);
        Write("a/x.txt", 10000);
        Write("b/c.dat", 30000);
        Write("r.txt", 5000);
    }

    void filesTakeTheirShareInTheirExtensionsColour()
    {
        TGlobalOptions options;
        Session session(options);
        TTreemapPage& page = session.ShowTreemap(session.Scan(FTree.path()));
        const TFolderTreemap& map = *page.Treemap();
        const struct {
            const char* File;
            double Share;
            QRgb Hue; // the colour's channels that are not zero
        } cases[] = {
            {"/a/big.bin", 60000.0 / 105000, qRgb(1, 0, 0)},
            {"/a/x.txt", 10000.0 / 105000, qRgb(1, 1, 0)},
            {"/b/c.dat", 30000.0 / 105000, qRgb(0, 1, 0)},
            {"/r.txt", 5000.0 / 105000, qRgb(1, 1, 0)},
        };
        const double whole = map.Layout().Items().front().Rect.Area();
        for (const auto& c : cases) {
            const int item = FileItem(map, c.File);
            QVERIFY2(item >= 0, c.File);
            QVERIFY2(qAbs(map.Layout().Items()[size_t(item)].Rect.Area() / whole - c.Share) < 1e-9, c.File);
            const QRgb pixel = map.Image().pixel(Centre(page, item));
            QVERIFY2(Hue(pixel) == c.Hue, qPrintable(QString("%1: %2").arg(c.File).arg(pixel, 8, 16)));
        }
        // Every byte of the fixture shows as a file: nothing is left for a rest.
        for (int i = 0; i < int(map.Layout().Items().size()); ++i)
            QVERIFY(!map.IsRest(i));
    }

    void hoverShowsPathAndSize()
    {
        TGlobalOptions options;
        Session session(options);
        TTreemapPage& page = session.ShowTreemap(session.Scan(FTree.path()));
        QSignalSpy messages(&page, &TTreemapPage::Message);
        const QPoint big = Centre(page, FileItem(*page.Treemap(), "/a/big.bin"));
        QTest::mouseMove(&page, big);
        QTRY_VERIFY(!messages.isEmpty());
        QCOMPARE(messages.last().first().toString(), FTree.filePath("a/big.bin") + "  (0.1 MB)");
        QCOMPARE(page.TextAt(Centre(page, FileItem(*page.Treemap(), "/r.txt"))), FTree.filePath("r.txt") + "  (0.0 MB)");
    }

    // A click selects the folder in the tree and marks it; the page stays.
    // A double click zooms into it, Backspace back out, from what the page
    // kept of the first layout.
    void clickSelectsDoubleClickZoomsBackspaceZoomsOut()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TTreemapPage& page = session.ShowTreemap(root);
        TMainForm& form = *session.Form;
        TFolderData* a = FolderHolding(*page.Treemap(), "/a/big.bin");
        QCOMPARE(a->NameText(), QString("a"));

        QTest::mouseClick(&page, Qt::LeftButton, {}, Centre(page, FileItem(*page.Treemap(), "/a/big.bin")));
        QCOMPARE(form.CurrentFolder(), a);
        QCOMPARE(TFolderTreeModel::FolderOf(form.Tree()->currentIndex()), a);
        QCOMPARE(page.ShownFolder(), root);
        QCOMPARE(page.MarkedFolder(), a);
        QVERIFY(!page.IsLayingOut());

        QSignalSpy shown(&page, &TTreemapPage::TreemapShown);
        QTest::mouseDClick(&page, Qt::LeftButton, {}, Centre(page, FileItem(*page.Treemap(), "/a/big.bin")));
        QCOMPARE(page.ShownFolder(), a);
        QVERIFY(shown.wait(20000));
        QCOMPARE(page.Treemap()->FolderOf(0), a);
        QStringList files;
        for (int i = 0; i < int(page.Treemap()->Layout().Items().size()); ++i)
            if (page.Treemap()->IsFile(i))
                files.append(page.Treemap()->PathOf(i).mid(FTree.path().size()));
        files.sort();
        QCOMPARE(files, QStringList({"/a/big.bin", "/a/x.txt"}));
        // The zoomed folder takes the whole page.
        const int big = FileItem(*page.Treemap(), "/a/big.bin");
        QVERIFY(qAbs(page.Treemap()->Layout().Items()[size_t(big)].Rect.Area() / page.Treemap()->Layout().Items().front().Rect.Area()
                     - 60000.0 / 70000) < 1e-9);

        QTest::keyClick(&page, Qt::Key_Backspace);
        QCOMPARE(page.ShownFolder(), root);
        QCOMPARE(form.CurrentFolder(), root);
        QVERIFY(!page.IsLayingOut()); // kept
        QCOMPARE(page.Treemap()->FolderOf(0), root);
        QTest::keyClick(&page, Qt::Key_Backspace); // nothing above a root
        QCOMPARE(page.ShownFolder(), root);
    }

    // The tree's choice is the page's folder: a folder chosen in the tree
    // is shown, not only marked.
    void treeChoiceIsShown()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TTreemapPage& page = session.ShowTreemap(root);
        TFolderData* b = FolderHolding(*page.Treemap(), "/b/c.dat");
        QSignalSpy shown(&page, &TTreemapPage::TreemapShown);
        session.Form->Tree()->setCurrentIndex(session.Form->TreeModel()->IndexOf(b));
        QCOMPARE(page.ShownFolder(), b);
        QVERIFY(shown.wait(20000));
        QCOMPARE(page.Treemap()->FolderOf(0), b);
    }

    void removedFolderIsForgotten()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TTreemapPage& page = session.ShowTreemap(root);
        TFolderData* a = FolderHolding(*page.Treemap(), "/a/big.bin");
        QSignalSpy shown(&page, &TTreemapPage::TreemapShown);
        QTest::mouseDClick(&page, Qt::LeftButton, {}, Centre(page, FileItem(*page.Treemap(), "/a/big.bin")));
        QVERIFY(shown.wait(20000));
        session.Roots.RemoveNode(a, true);
        // The tree's selection moved on, and the page with it.
        QCOMPARE(page.ShownFolder(), session.Form->CurrentFolder());
        session.Form->SetCurrentFolder(root);
        if (page.Treemap() == nullptr || page.Treemap()->FolderOf(0) != root)
            QVERIFY(shown.wait(20000));
        QCOMPARE(FileItem(*page.Treemap(), "/a/big.bin"), -1);
        QVERIFY(FileItem(*page.Treemap(), "/b/c.dat") >= 0);
    }

    // A report's folders are not on the disk as it says: its treemap shows
    // folders only, each folder's own files as one grey block.
    void reportShowsFoldersAndTheirFilesAsOneBlock()
    {
        TRoots roots;
        TRoot* root = roots.AddRoot(TRoot::CreateForReport(roots, FTree.path()));
        root->IsLoadedReport = true;
        TFolderData& top = *root->RootFolder;
        auto* child = new TFolderData(&top, false, "a", root);
        child->SizeData().Size = 300;
        top.AppendChild(child);
        top.SizeData().Size = 400; // 100 of its own
        TFolderListing::TGuard guard;
        guard.Root = root;
        const auto map = TFolderTreemap::Build(TFolderTreemap::Snapshot(top, vt_size, QSize(100, 100)), guard);
        const auto& items = map->Layout().Items();
        QCOMPARE(items.size(), size_t(4)); // the top, a, the top's own files, a's files
        QCOMPARE(map->FolderOf(1), child);
        QCOMPARE(items[1].Rect.Area(), 7500.0);
        QVERIFY(map->IsRest(2));
        QCOMPARE(items[2].Rect.Area(), 2500.0);
        QVERIFY(map->IsRest(3));
        QCOMPARE(map->FolderOf(3), child);
        QCOMPARE(items[3].Rect.Area(), 7500.0);
        const QRgb rest = map->Image().pixel(Centre(items[2].Rect));
        QVERIFY(qRed(rest) > 0 && qRed(rest) == qGreen(rest) && qGreen(rest) == qBlue(rest)); // grey
        QCOMPARE(map->PathOf(2), FTree.path() + "/ (smaller items)");
    }

    // While a scan runs, a folder may count less than its subfolders do:
    // they share its area. Folders smaller than a pixel are left to the rest.
    void subfoldersShareTheAreaTheyNeed_data()
    {
        QTest::addColumn<qint64>("own");
        QTest::addColumn<int>("tiny");
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("bigArea");
        QTest::newRow("counted") << qint64(1000000 + 1000) << 1000 << 4 << 10000.0 * 1000000 / 1001000;
        QTest::newRow("still counting") << qint64(10) << 1000 << 4 << 10000.0 * 1000000 / 1001000;
        QTest::newRow("no tiny ones") << qint64(10) << 0 << 3 << 10000.0;
        QTest::newRow("nothing counted yet") << qint64(0) << 0 << 3 << 10000.0;
    }
    void subfoldersShareTheAreaTheyNeed()
    {
        QFETCH(qint64, own);
        QFETCH(int, tiny);
        QFETCH(int, items);
        QFETCH(double, bigArea);
        TRoots roots;
        TRoot* root = roots.AddRoot(TRoot::CreateForReport(roots, FTree.path()));
        root->IsLoadedReport = true;
        TFolderData& top = *root->RootFolder;
        top.SizeData().Size = own;
        auto* big = new TFolderData(&top, false, "big", root);
        big->SizeData().Size = 1000000;
        top.AppendChild(big);
        for (int i = 0; i < tiny; ++i) {
            auto* small = new TFolderData(&top, false, "small" + std::to_string(i), root);
            small->SizeData().Size = 1; // 1/100 of a pixel
            top.AppendChild(small);
        }
        const auto source = TFolderTreemap::Snapshot(top, vt_size, QSize(100, 100));
        QCOMPARE(source.Folders.size(), size_t(2)); // the top and big
        TFolderListing::TGuard guard;
        guard.Root = root;
        const auto map = TFolderTreemap::Build(source, guard);
        QCOMPARE(int(map->Layout().Items().size()), items); // the top, big, big's files, and the rest of the top
        QCOMPARE(map->FolderOf(1), big);
        QVERIFY(qAbs(map->Layout().Items()[1].Rect.Area() - bigArea) < 1e-6);
    }

private:
    struct Session : TWindowSession {
        explicit Session(TGlobalOptions& options)
            : TWindowSession(options)
        {
            Form->resize(1000, 700);
            Form->show();
        }
        // The page shown for the folder, its first layout drawn.
        TTreemapPage& ShowTreemap(TFolderData* folder)
        {
            TTreemapPage& page = *Form->TreemapPage();
            Form->SetCurrentFolder(folder);
            QSignalSpy shown(&page, &TTreemapPage::TreemapShown);
            Form->RightPane()->setCurrentWidget(&page);
            if (!page.Treemap() || page.Treemap()->FolderOf(0) != folder)
                shown.wait(20000);
            return page;
        }
    };

    void Write(const QString& name, int size)
    {
        QFile file(FTree.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }

    static TFolderData* FolderHolding(const TFolderTreemap& map, const QString& suffix) { return map.FolderOf(FileItem(map, suffix)); }
    static int FileItem(const TFolderTreemap& map, const QString& suffix)
    {
        for (int i = 0; i < int(map.Layout().Items().size()); ++i)
            if (map.IsFile(i) && map.PathOf(i).endsWith(suffix))
                return i;
        return -1;
    }
    // Which channels of a colour are lit.
    static QRgb Hue(QRgb colour) { return qRgb(qRed(colour) > 0, qGreen(colour) > 0, qBlue(colour) > 0); }
    static QPoint Centre(const TTreemapRect& r) { return QPoint(int(r.Left + r.Width / 2), int(r.Top + r.Height / 2)); }
    // The item's centre on the page (and in its picture: offscreen, one pixel each).
    static QPoint Centre(const TTreemapPage& page, int item)
    {
        const QImage& image = page.Treemap()->Image();
        if (image.size() != page.size())
            qWarning("the picture does not have the page's size");
        return Centre(page.Treemap()->Layout().Items()[size_t(item)].Rect);
    }

    QTemporaryDir FTemporary;
    QDir FTree{FTemporary.path()};
};

int main(int argc, char** argv)
{
    return RunViewTests<TreemapPageTest>(argc, argv);
}

#include "TreemapPageTest.moc"
