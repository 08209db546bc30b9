/*
 * Produces a tab-separated list of the files in a folder's branch by reading the disk again, not
 * the stored tree. TFileLister recurses through the folders with TDirectoryLister and counts each
 * file by the root's rules with CountFile. It applies the owner and extension filters and appends
 * one line per file to Text. The progress total comes from the subtree aggregates for whichever
 * filter is set. A stack of device and inode pairs stops recursion into a folder that leads back
 * into its own branch.
 */
#include "FileList.h"

#include "lib/ApplicationInfo.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/OwnerNames.h"
#include "lib/platform/Permissions.h"
#include "scan/AssocSizeArray.h"
#include "scan/CountFile.h"
#include "scan/FileAggregates.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <utility>
#include <vector>

namespace kelvane {

using namespace viewtypes;

namespace {

// Tabs and line breaks in names become blanks, so one file stays one row.
QString Cell(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

class TFileLister {
public:
    TFileLister(const TFolderData& folder, const TExportOptions& options, const QString& extensionFilter, const QString& ownerFilter,
                const TReportProgress& progress)
        : FRoot(*folder.Root)
        , FOwnerHeader(options.Columns.Header(vt_Owner))
        , FPermissionsHeader(options.Columns.Header(vt_permissions))
        , FExtension(extensionFilter)
        , FOwner(ownerFilter)
        , FProgress(progress)
    {
        // The columns follow the text medium's visibility settings.
        FFullPath = options.Columns.IsVisible(emText, vt_fullpath);
        FWithOwner = options.Columns.IsVisible(emText, vt_Owner);
        FWithPermissions = options.Columns.IsVisible(emText, vt_permissions);
        FWithTime = options.Format.ShowDateAndTime;
        FFollowLinks = FRoot.Settings.FollowReparsePoints;
        const TFileAggregates all = folder.SubtreeAggregates();
        // The owner filter's count wins when both filters are set; both filters still apply per
        // file, so fewer files than the total may be listed.
        if (!FOwner.isEmpty())
            FTotal = all.Users.Lookup(FOwner).Files;
        else if (!FExtension.isEmpty())
            FTotal = all.Extensions.Lookup(FExtension).Files;
        else
            FTotal = folder.SizeData().Files;
        // Kept at least 1, e.g. for an empty folder, so the callback always gets a positive total.
        FTotal = qMax(1, FTotal);
    }

    QString Header(const QString& folderPath) const
    {
        QString text = ApplicationTitle() + QStringLiteral(" - File List of ") + folderPath + QStringLiteral("\r\n\r\n");
        // A full-path layout has a single File column; otherwise there are separate Name and Path
        // columns.
        text += FFullPath ? QStringLiteral("File\t") : QStringLiteral("Name\tPath\t");
        text += QStringLiteral("Size in Bytes\tLast Access\tLast Change\tCreation Date");
        if (FWithOwner)
            text += QLatin1Char('\t') + FOwnerHeader;
        if (FWithPermissions)
            text += QLatin1Char('\t') + FPermissionsHeader;
        return text + QStringLiteral("\r\n");
    }

    // Returns false once cancelled.
    bool List(const std::string& path, std::vector<std::pair<uint64_t, uint64_t>>& branch)
    {
        TDirectoryLister lister(FFollowLinks ? TDirectoryLister::loResolveLinkTargets : TDirectoryLister::loNone);
        // A nonzero result skips this folder and its subfolders, but the walk goes on.
        if (lister.Open(path) != 0)
            return true; // an unreadable folder lists nothing
        // Seen from above, a folder that leads back into its own branch is
        // listed no further.
        const std::pair<uint64_t, uint64_t> self{lister.Self().Device, lister.Self().Inode};
        for (const auto& ancestor : branch)
            if (ancestor == self)
                return true;
        std::vector<std::string> subfolders;
        TFindRecord entry;
        TSizeData counted;
        while (lister.Next(entry)) {
            if (entry.IsDirectory()) {
                // Folder links are followed only when the root follows them; exclusion patterns
                // are matched against the entry name alone.
                if (!entry.IsReparsePoint() || FFollowLinks)
                    if (FRoot.ExcludePatterns.IsEmpty() || !FRoot.ExcludePatterns.Matches(entry.Name))
                        subfolders.emplace_back(entry.Name);
                continue;
            }
            // Files that CountFile rejects or that the filters reject get no line and no progress
            // step.
            if (!CountFile(FRoot, entry, counted, false) || !PassesFilters(entry))
                continue;
            AddLine(path, entry);
            if (FProgress && !FProgress(qMin(++FDone, FTotal), FTotal))
                return false;
        }
        // The directory is closed before descending, so open listers do not pile up with depth.
        lister.Close();
        // This folder stays on the stack only while its subfolders are listed.
        branch.push_back(self);
        // AddLine joins folder and name directly, which relies on the trailing '/' added here.
        for (const std::string& name : subfolders)
            if (!List(path + name + '/', branch))
                return false;
        branch.pop_back();
        return true;
    }

    QString Text;

private:
    bool PassesFilters(const TFindRecord& entry) const
    {
        // The owner is matched by the user name looked up from the uid, ignoring case.
        if (!FOwner.isEmpty() && TSID2Username::Instance().Lookup(entry.Uid).compare(FOwner, Qt::CaseInsensitive) != 0)
            return false;
        if (FExtension.isEmpty())
            return true;
        // The key is derived the same way as the aggregate's extension keys and compared ignoring
        // case.
        const QString key = FromLocalPath(TExtensionSizeArray::KeyOf(entry.Name));
        return key.compare(FExtension, Qt::CaseInsensitive) == 0;
    }

    void AddLine(const std::string& folder, const TFindRecord& entry)
    {
        const QString folderText = FromLocalPath(folder);
        const QString name = FromLocalPath(entry.Name);
        if (FFullPath)
            Text += Cell(folderText + name) + QLatin1Char('\t');
        else
            Text += Cell(name) + QLatin1Char('\t') + Cell(folderText) + QLatin1Char('\t');
        // The size is always written in plain bytes, whatever the display unit.
        Text += QString::number(entry.Size) + QLatin1Char('\t') + FormatFileTime(entry.LastAccessTime, FWithTime) + QLatin1Char('\t')
            + FormatFileTime(entry.LastWriteTime, FWithTime) + QLatin1Char('\t') + FormatFileTime(entry.CreationTime, FWithTime);
        if (FWithOwner)
            Text += QLatin1Char('\t') + Cell(TSID2Username::Instance().Lookup(entry.Uid));
        if (FWithPermissions) {
            QString error;
            // Permissions are read per file; on failure the cell holds "Error: " and the reason,
            // so the columns stay aligned.
            const auto permissions = GetPermissionsText(folderText + name, QStringLiteral("   "), &error);
            Text += QLatin1Char('\t') + Cell(permissions ? *permissions : QStringLiteral("Error: ") + error);
        }
        Text += QStringLiteral("\r\n");
    }

    // The lister holds a reference, so the root must outlive it.
    TRoot& FRoot;
    QString FOwnerHeader;
    QString FPermissionsHeader;
    QString FExtension;
    QString FOwner;
    TReportProgress FProgress;
    bool FFullPath = false;
    bool FWithOwner = false;
    bool FWithPermissions = false;
    bool FWithTime = false;
    bool FFollowLinks = false;
    int FTotal = 1;
    int FDone = 0;
};

} // namespace

QString BuildFileList(const TFolderData& folder, const TExportOptions& options, const QString& extensionFilter,
                      const QString& ownerFilter, const TReportProgress& progress)
{
    TFileLister lister(folder, options, extensionFilter, ownerFilter, progress);
    const QString path = folder.GetFullPath();
    // The header is written only when the text medium includes it.
    if (options.Medium(emText).IncludeHeader)
        lister.Text = lister.Header(path);
    std::vector<std::pair<uint64_t, uint64_t>> branch;
    // A cancelled walk still returns the lines listed so far.
    lister.List(folder.GetFullPathBytes(), branch);
    return lister.Text;
}

} // namespace kelvane
