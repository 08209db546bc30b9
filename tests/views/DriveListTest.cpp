/*
 * Checks how the drive list turns a mount table and per-path sizes into rows, which drives it
 * leaves out, and how it remembers removals and added paths in the global options. The test class
 * stands in for the system: Attach hands the model callbacks that read the Mounts list, look up
 * the Space map and read the Now clock. Each test changes these fields and then checks the rows or
 * the options. Space is not reset by init, so a test that changes it must put it back.
 */
#include "ViewTestMain.h"
#include "app/GlobalOptions.h"
#include "views/DriveListModel.h"
#include "views/FolderCombo.h"
#include "views/PercentBarDelegate.h"

#include <QtTest>
#include <map>

using namespace kelvane;
using namespace std::chrono_literals;

// The drive list's rows from a given mount table and given sizes.
class DriveListTest : public QObject {
    Q_OBJECT

    std::vector<TMountEntry> Mounts{
        {"/", "ext4", "/dev/sda1", 0},        {"/proc", "proc", "proc", 0},       {"/boot", "ext4", "/dev/sda2", 0},
        {"/media/floppy", "vfat", "/dev/fd0", 0}, {"/media/card", "vfat", "/dev/sdc1", 0}, {"/", "ext4", "/dev/sda1", 0},
    };
    // Sizes by path. Any path not listed gets a default TDiskSpace from the lookup in Attach.
    std::map<QString, TDiskSpace> Space{
        {"/", {1000000000, 250000000}},  {"/boot", {500000000, 499000000}}, {"/media/floppy", {1474560, 1000}},
        {"/media/card", {-1, -1}},       {"/data/x", {2000000000, 500000000}}, {"//srv/share", {100, 0}},
    };
    // The model's clock. It starts at the zero time point, and the tests move it forward by hand
    // to cross the cache deadlines.
    std::chrono::steady_clock::time_point Now{};
    // Counts every size lookup, so the caching test can see when the model asked again.
    int Asked = 0;

    // The model reads mounts, sizes and time only through these three callbacks, so the tests
    // control all three.
    void Attach(TDriveListModel& model)
    {
        model.SetSources([this] { return Mounts; },
                         [this](const QString& path) {
                             ++Asked;
                             const auto it = Space.find(path);
                             return it == Space.end() ? TDiskSpace{} : it->second;
                         },
                         [this] { return Now; });
    }

    // The paths of the rows, in row order.
    static QStringList Paths(const TDriveListModel& model)
    {
        QStringList paths;
        for (int r = 0; r < model.rowCount(); ++r)
            paths.append(model.PathAt(r));
        return paths;
    }

private slots:
    // Runs before each test. The C locale fixes the number text, such as "953.7 MB", whatever the
    // machine's locale is.
    void init()
    {
        QLocale::setDefault(QLocale::c());
        Now = {};
        Asked = 0;
    }

    // Small and empty drives stay out from the first start on; a later
    // start with exclusions stored leaves them as they are.
    void firstStartExcludesSmallAndEmptyDrives()
    {
        TGlobalOptions options;
        TDriveListModel model(options);
        Attach(model);
        model.ExcludeSmallDrives();
        // Only the floppy (1474560 bytes in all) and the card (size -1) are taken. "/" and "/boot"
        // stay, and "/proc" does not appear.
        QCOMPARE(options.DriveListExcludes, QStringList({"/media/floppy", "/media/card"}));
        options.DriveListExcludes = {"/boot"}; // the user put the floppy back
        // The exclusions are no longer empty, so this call leaves the user's list alone.
        model.ExcludeSmallDrives();
        QCOMPARE(options.DriveListExcludes, QStringList({"/boot"}));
        model.Reload();
        // "/proc" is not shown, and the second "/" mount gives no second row.
        QCOMPARE(Paths(model), QStringList({"/", "/media/floppy", "/media/card"}));
    }

    void rowsShowSizesAndTheFreeShare()
    {
        TGlobalOptions options;
        options.DriveListExcludes = {"/media/floppy", "/media/card"};
        options.AdditionalDrivesForDriveList = {"/data/x", "//srv/share"};
        TDriveListModel model(options);
        Attach(model);
        model.Reload();
        const QList<QStringList> rows = model.RowsAsText();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0], QStringList({"Name", "Size", "Free", "% Free"}));
        // The sizes are in units of 1048576 bytes: 1000000000 / 1048576 = 953.7 MB, and 250000000
        // / 1048576 = 238.4 MB. 250000000 of 1000000000 is 25 %.
        QCOMPARE(rows[1], QStringList({"/", "953.7 MB", "238.4 MB", "25 %"}));
        // 499000000 free of 500000000 is 99.8 %, which shows rounded as "100 %".
        QCOMPARE(rows[2], QStringList({"/boot", "476.8 MB", "475.9 MB", "100 %"}));
        QCOMPARE(rows[3], QStringList({"/data/x", "", "476.8 MB", "25 %"})); // no size for added paths
        // The share path has 100 bytes in all and none free.
        QCOMPARE(rows[4], QStringList({"//srv/share", "", "0 bytes", "0 %"}));
        // The bar delegate's role carries the free share as a fraction, not as a percent.
        QCOMPARE(model.data(model.index(0, TDriveListModel::cnFreeShare), TPercentBarDelegate::ShareRole).toDouble(), 0.25);
    }

    // Drives join the exclusions; share paths never do, they only leave
    // the added paths. Adding a path takes it out of the exclusions.
    void removeAndAddPermanently()
    {
        TGlobalOptions options;
        options.AdditionalDrivesForDriveList = {"//srv/share"};
        options.DriveListExcludes = {"/media/floppy", "/media/card"};
        TDriveListModel model(options);
        Attach(model);
        model.Reload();
        // RemovePermanently takes row numbers, so they are looked up from the current rows.
        model.RemovePermanently({int(Paths(model).indexOf("/boot")), int(Paths(model).indexOf("//srv/share"))});
        QCOMPARE(Paths(model), QStringList({"/"}));
        QCOMPARE(options.DriveListExcludes, QStringList({"/media/floppy", "/media/card", "/boot"}));
        QVERIFY(options.AdditionalDrivesForDriveList.isEmpty());
        model.AddPath("smb://srv/other/");
        model.AddPath("/media/floppy");
        QCOMPARE(options.DriveListExcludes, QStringList({"/media/card", "/boot"}));
        // Mounted drives come first, then the added paths.
        QCOMPARE(Paths(model), QStringList({"/", "/media/floppy", "//srv/other"}));
    }

    // Sizes are asked for again after 30 s; a drive without size (0 bytes)
    // only after 10 minutes.
    void sizesAreCachedForAWhile()
    {
        TGlobalOptions options;
        options.DriveListExcludes = {"/boot", "/media/floppy", "/media/card"};
        // Sets a total of zero, so "/" counts as a drive without size and falls under the
        // 10-minute rule.
        Space["/"] = {0, 0};
        TDriveListModel model(options);
        Attach(model);
        model.Reload();
        // Reading the Free column of row 0 is what makes the model look up the size.
        auto ask = [&] { return model.data(model.index(0, TDriveListModel::cnFree)).toString(); };
        ask();
        QCOMPARE(Asked, 1);
        Now += 31s;
        ask();
        QCOMPARE(Asked, 1);
        Now += 10min;
        ask();
        // The second lookup comes 10 min 31 s after the first.
        QCOMPARE(Asked, 2);
        Space["/"] = {1000, 500};
        Now += 11min;
        ask();
        Now += 29s;
        ask();
        // The lookup at 11 minutes found a real size, so the 29 s that follow stay within the 30 s
        // cache.
        QCOMPARE(Asked, 3);
        Now += 2s;
        QCOMPARE(ask(), QString("500 bytes"));
        // 31 s after the last lookup the model asks again and shows the new free size.
        QCOMPARE(Asked, 4);
        // Puts back the first size for "/", because init does not reset Space.
        Space["/"] = {1000000000, 250000000};
    }

    // The path box drops the oldest recent paths beyond MRUMaximum and
    // every folder that is gone, also two in a row, and keeps its text.
    void pathBoxTrimsRecentPaths()
    {
        TGlobalOptions options;
        options.MRUMaximum = 8;
        for (int i = 10; i >= 1; --i) // newest first
            options.RecentlyScanned.append(QString("/r%1").arg(i));
        TFolderCombo box(options);
        // The typed text is set before the refill, which must keep it.
        box.setEditText("/typed");
        const QStringList gone{"/r5", "/r4", "/r10"};
        box.Refill([&](const QString& path) { return !gone.contains(path); });
        // The cap is applied before the gone folders are dropped. The first 8 entries are /r10
        // down to /r3. Taking away /r10, /r5 and /r4 leaves 5, and /r2 and /r1 are not brought
        // back.
        QCOMPARE(options.RecentlyScanned, QStringList({"/r9", "/r8", "/r7", "/r6", "/r3"}));
        QCOMPARE(box.findText("/r3") >= 0, true);
        QCOMPARE(box.findText("/r4"), -1);
        QCOMPARE(box.currentText(), QString("/typed"));
    }
};

int main(int argc, char** argv)
{
    return RunViewTests<DriveListTest>(argc, argv);
}

#include "DriveListTest.moc"
