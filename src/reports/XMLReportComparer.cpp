/*
 * Subtracts a saved XML report from a root that has already been scanned, so each folder's
 * counters, age distribution and extension and owner lists end up holding the differences.
 * CompareWithXMLReport and CompareWithXMLReportData open a file or wrap bytes and pass them to one
 * TReportComparer. Its OnStart and OnEnd handlers receive the parsed elements in document order.
 * The report's Path element must come before any Folder, because it fixes the report's base path,
 * which Locate maps onto the root's path. FCurrent follows the open Folder through the tree, and
 * FSkippedDepth counts the nesting of report folders that lie outside the root.
 */
#include "XMLReportComparer.h"

#include "XMLFileStream.h"
#include "XMLReportParser.h"
#include "scan/FileAggregates.h"
#include "lib/platform/InputFile.h"
#include "scan/Roots.h"

#include <QBuffer>
#include <QFile>
#include <climits>

namespace kelvane {

namespace {

class TReportComparer : public TReportParser {
public:
    TReportComparer(TRoot& root, const TCompareQuestion& ask, const TReportProgress& progress)
        : FRoot(root)
        , FAsk(ask)
        , FProgress(progress)
    {
    }

    QString Compare(QIODevice& input)
    {
        QString message = Parse(input);
        // Parse reports syntax errors and handler stops itself. A well-formed file without a Path
        // element is still refused, because nothing was compared.
        if (message.isEmpty() && !FCompared)
            message = QStringLiteral("No report information found in the XML file!");
        return message;
    }

private:
    bool Ask(const QString& question)
    {
        // With no question callback, every question is answered yes, so a comparison without a
        // user never stops at a mismatch.
        return !FAsk || FAsk(question);
    }


    // When filesItem is set, this finds parent's files item and ignores name. Otherwise it finds
    // the first folder child called name. Returns null when there is none.
    static TFolderData* ChildNamed(TFolderData& parent, std::string_view name, bool filesItem)
    {
        for (TFolderData* child : parent.Children())
            if (filesItem ? child->IsFilesItem() : (child->IsFolder() && child->Name == name))
                return child;
        return nullptr;
    }

    // The node for a report folder, made when missing (so folders that are
    // gone show what they lost); null when it cannot be in this root.
    TFolderData* Locate(std::string path, bool filesNode, QString* why)
    {
        // A report written for another base path is moved onto this root. With report path "/old/"
        // and root "/new/", "/old/a/b" becomes "/new/a/b". Other paths are checked as they are.
        if (!FReportPath.empty() && FReportPath != FRoot.PathBytes && path.starts_with(FReportPath))
            path = FRoot.PathBytes + path.substr(FReportPath.size());
        const std::string& rootPath = FRoot.PathBytes;
        if (path.size() < rootPath.size() || path.compare(0, rootPath.size(), rootPath) != 0) {
            *why = QStringLiteral(" Folder \"%1\" is no subfolder of \"%2\".").arg(QString::fromLocal8Bit(path.c_str()), FRoot.Path);
            return nullptr;
        }
        TFolderData* folder = FRoot.RootFolder.get();
        size_t at = rootPath.size();
        // Walks one name per slash, starting after the root path. Empty names from doubled or
        // trailing slashes are skipped, so "a//b/" reaches the same node as "a/b".
        while (at < path.size()) {
            size_t slash = path.find('/', at);
            if (slash == std::string::npos)
                slash = path.size();
            const std::string_view name(path.data() + at, slash - at);
            at = slash + 1;
            if (name.empty())
                continue;
            TFolderData* child = ChildNamed(*folder, name, false);
            if (!child) {
                // Under a folder that is still being scanned, the path is refused instead of
                // gaining a node.
                if (folder->IsScanning()) {
                    *why = QStringLiteral(" The selected path is in scan process.");
                    return nullptr;
                }
                child = FRoot.Roots.AppendChild(folder, std::make_unique<TFolderData>(folder, false, std::string(name), &FRoot));
            }
            folder = child;
        }
        if (!filesNode)
            return folder;
        // A files node is the folder's files item, found or appended, and not the folder itself.
        TFolderData* files = ChildNamed(*folder, {}, true);
        if (!files) {
            files = FRoot.Roots.AppendChild(folder, std::make_unique<TFolderData>(folder, true, std::string(), &FRoot));
        }
        return files;
    }

    void OnStart(std::string_view n, const TReportAttributes& a) override
    {
        // Counter elements apply only inside a located folder. In a skipped subtree FCurrent is
        // null, so they are ignored.
        if (FCurrent) {
            // A files item's counters are its folder's: subtracted there once.
            if (n == "SizeData") {
                if (!FCurrent->IsFilesItem() && !FCurrent->SizeData().CheckedSubtract(Counters(a, false)))
                    OutOfRange();
                return;
            }
            if (n == "FilesSizeData") {
                if (!FCurrent->IsFilesItem() && !FCurrent->FilesSizeData().CheckedSubtract(Counters(a, false)))
                    OutOfRange();
                return;
            }
            if (n == "FileAgeDistribution") {
                FCurrent->EnsureOwnAggregates().Ages.SubtractAll(Ages(a));
                FRoot.CollectFileAges = true;
                return;
            }
        }
        // Items count only inside an open extension or owner list. They are summed as scan
        // counters, which are never negative, into the list's temporary aggregate.
        if (n == "Item") {
            if (FReportAggregate)
                AddItem(*FReportAggregate, FReportAggregateIsExtensions, false, a);
            return;
        }
        if (n == "Folder") {
            // The report path must be known before any folder can be placed.
            if (!FCompared)
                throw TReportStop{QStringLiteral("'Folder' before 'Path'")};
            // Folders nested in a skipped folder are counted but not located, so the matching ends
            // can tell when the skipped subtree closes.
            if (FSkippedDepth > 0) {
                ++FSkippedDepth; // inside a folder that is not in this root
                return;
            }
            // IsFilesNode reads as 0 when it is absent. A value of -1 or 1 marks a files node.
            const bool filesNode = Number(a, "IsFilesNode", -1, 1, 1) != 0;
            // Progress is reported for each real folder, with files nodes excluded. A false answer
            // cancels the whole comparison.
            if (!filesNode && FProgress && !FProgress(++FDone, 10))
                throw TReportStop{QStringLiteral("Cancelled")};
            QString why;
            TFolderData* parent = FCurrent;
            FCurrent = Locate(XmlUnescapeBytes(a.Find("fullpath", 0).value_or("")), filesNode, &why);
            if (!FCurrent) {
                // The parent is saved so the end of this folder can restore it. Until then
                // FCurrent stays null and the subtree's counters are dropped.
                FResumeAt = parent;
                FSkippedDepth = 1;
                if (!Ask(QStringLiteral("An error occurred while parsing the XML file: %1\r\nDo you want to continue?").arg(why)))
                    throw TReportStop{QStringLiteral("An error occurred while parsing the XML file: ") + why};
            }
            return;
        }
        // Opening a list starts an empty temporary aggregate, which the list's Items fill and
        // which is subtracted at the list's end.
        if (n == "TExtensionSizeArray" || n == "TUserSizeArray") {
            FReportAggregate = std::make_unique<TFileAggregates>();
            FReportAggregateIsExtensions = n == "TExtensionSizeArray";
        }
    }

    void OnEnd(std::string_view n, const std::string& text) override
    {
        if (n == "Folder") {
            if (FSkippedDepth > 0) {
                // When the outermost skipped folder closes, the folder that was open before it
                // becomes current again.
                if (--FSkippedDepth == 0)
                    FCurrent = FResumeAt;
                return;
            }
            if (FCurrent)
                FCurrent = FCurrent->Parent;
            return;
        }
        if (FCurrent && n == "Error") {
            // A node that already holds a nonzero error keeps it, so only the first error counts.
            if (FCurrent->Error == 0)
                FCurrent->Error = int32_t(ToNumber(text, "Error"));
            return;
        }
        if (n == "TExtensionSizeArray" || n == "TUserSizeArray") {
            // The report's list is subtracted as a whole from the current node's own list, or
            // dropped when no node is current. In both cases the temporary aggregate is freed.
            if (FCurrent && FReportAggregate) {
                TFileAggregates& own = FCurrent->EnsureOwnAggregates();
                if (FReportAggregateIsExtensions)
                    own.Extensions.SubtractAll(FReportAggregate->Extensions);
                else
                    own.Users.SubtractAll(FReportAggregate->Users);
            }
            FReportAggregate.reset();
            return;
        }
        // Only the first Path counts. It is trimmed, unescaped and given a trailing slash, so
        // "/data" becomes "/data/" before it is compared with the root's path.
        if (n == "Path" && !FCompared) {
            FReportPath = XmlUnescapeBytes(Trimmed(text));
            std::string reportFolder = FReportPath;
            if (!reportFolder.empty() && reportFolder.back() != '/')
                reportFolder += '/';
            FReportPath = reportFolder;
            // A mismatch needs the user's consent, and declining ends the parse with "Cancelled".
            if (reportFolder != FRoot.PathBytes
                && !Ask(QStringLiteral("The path %1 does not match the current path %2.\r\nDo you want to compare them anyway?")
                            .arg(QString::fromLocal8Bit(reportFolder.c_str()), FRoot.Path)))
                throw TReportStop{QStringLiteral("Cancelled")};
            FRoot.SetCompared(QString::fromLocal8Bit(reportFolder.c_str()));
            FCompared = true;
            // No folder is current until the first Folder element has been located.
            FCurrent = nullptr;
        }
    }

    TRoot& FRoot;
    const TCompareQuestion& FAsk;
    const TReportProgress& FProgress;
    // The node matching the open Folder element. It is null before the first Folder and inside
    // skipped folders.
    TFolderData* FCurrent = nullptr;
    // Where FCurrent returns once the skipped subtree ends.
    TFolderData* FResumeAt = nullptr;
    std::unique_ptr<TFileAggregates> FReportAggregate; // the report's entries of one list
    bool FReportAggregateIsExtensions = false;
    // The report's base path with a trailing slash, set once Path has been read.
    std::string FReportPath;
    bool FCompared = false;
    // The number of open Folder elements in a skipped subtree, counting its outermost one; 0 when
    // nothing is skipped.
    int FSkippedDepth = 0;
    int FDone = 0;
};

QString CompareWith(TRoot& root, QIODevice& input, const TCompareQuestion& ask, const TReportProgress& progress)
{
    // A root that is being scanned is refused before any parsing starts.
    if (root.IsScanning())
        return QStringLiteral("The root is being scanned");
    TReportComparer comparer(root, ask, progress);
    return comparer.Compare(input);
}

} // namespace

QString CompareWithXMLReportData(TRoot& root, const QByteArray& data, const TCompareQuestion& ask, const TReportProgress& progress)
{
    // The bytes are read through a read-only buffer, the same way a file is read.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return CompareWith(root, buffer, ask, progress);
}

QString CompareWithXMLReport(TRoot& root, const QString& fileName, const TCompareQuestion& ask, const TReportProgress& progress)
{
    QString reason;
    // Opens only a regular file; otherwise reason says why it could not.
    const std::unique_ptr<QFile> file = OpenRegularFile(fileName, &reason);
    if (!file)
        return QStringLiteral("Could not parse XML file %1!\r\n\r\n%2").arg(fileName, reason);
    return CompareWith(root, *file, ask, progress);
}

} // namespace kelvane
