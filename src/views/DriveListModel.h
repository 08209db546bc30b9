#pragma once
#include "lib/platform/FileSystem.h"
#include "lib/platform/MountTable.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

namespace kelvane {

class TGlobalOptions;

// The drive list below the tree: every mounted real file system (pseudo
// file systems left out) except the excluded ones, then the extra paths the
// user added (folders, //server/share). Columns: path, size, free and the
// free share. Sizes are asked for again at most every 30 seconds (every 10
// minutes for a drive without size, such as an empty card reader).
class TDriveListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum EColumn { cnName, cnSize, cnFree, cnFreeShare, ColumnCount };
    // Where the rows' facts come from; the defaults ask the system.
    using TMounts = std::function<std::vector<TMountEntry>()>;
    using TSpace = std::function<TDiskSpace(const QString& path)>;
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TDriveListModel(TGlobalOptions& options, QObject* parent = nullptr);
    void SetSources(TMounts mounts, TSpace space, TClock clock = {});

    // At the first start (nothing stored yet, no exclusions): drives below
    // 60 MB or without a readable size go to the exclusions.
    void ExcludeSmallDrives();
    // Reads the mounts and extra paths again.
    void Reload();

    // Adds a folder or share path as an extra row (and takes it out of the
    // exclusions).
    void AddPath(const QString& path);
    // Every disk share of the server ("//server") as an extra row. Returns
    // an empty text or the error.
    QString AddServerShares(const QString& server);
    // The rows leave the list for good: drives join the exclusions, extra
    // paths leave the extra paths (a share path is never excluded).
    void RemovePermanently(const QList<int>& rows);

    QString PathAt(int row) const;
    // The mount points listed (not the extra paths): the computer's drives.
    QStringList Drives() const;
    // The rows as text cells (header first), for printing the list.
    QList<QStringList> RowsAsText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static constexpr int64_t SmallDriveBytes = 62914560; // 60 MB

private:
    struct TRow {
        QString Path;
        bool IsDrive = false;
        mutable TDiskSpace Space;
        mutable std::chrono::steady_clock::time_point AskedAt{};
        mutable bool Asked = false;
    };
    const TDiskSpace& SpaceOf(const TRow& row) const;
    QString CellText(const TRow& row, int column) const;
    QString SizeText(int64_t bytes) const;

    TGlobalOptions& FOptions;
    std::vector<TRow> FRows;
    TMounts FMounts;
    TSpace FSpace;
    TClock FClock;
};

} // namespace kelvane
