#include "ReportReader.h"

#include "XMLFileStream.h"
#include "scan/FileAggregates.h"
#include "scan/Roots.h"

#include <climits>

namespace kelvane {

namespace {

// Thrown to give up a later part without a message: the caller reads the
// whole report in one pass.
const TReportStop GiveUpPart{QStringLiteral("-")};

bool IsFolderElement(std::string_view n)
{
    // Asked for every element of a later part: the length picks the
    // candidates.
    switch (n.size()) {
    case 4:
        return n == "Item" || n == "Name";
    case 5:
        return n == "Error";
    case 6:
        return n == "Folder";
    case 8:
        return n == "SizeData";
    case 10:
        return n == "Attributes";
    case 12:
        return n == "CreationDate";
    case 13:
        return n == "FilesSizeData";
    case 14:
        return n == "LastAccessDate" || n == "LastChangeDate" || n == "TUserSizeArray";
    case 19:
        return n == "FileAgeDistribution" || n == "TExtensionSizeArray";
    default:
        return false;
    }
}

std::string Repeated(std::string_view text, int count)
{
    std::string result;
    result.reserve(text.size() * size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// Folders open from node up to the root folder, deepest first.
std::vector<TFolderData*> OpenFolders(TFolderData* node, const TFolderData* stop = nullptr)
{
    std::vector<TFolderData*> open;
    for (; node && node != stop; node = node->Parent)
        open.push_back(node);
    return open;
}

} // namespace

TReportReader::TReportReader(TRoots& roots, const TReportProgress& progress, TShared* shared)
    : FRoots(roots)
    , FProgress(progress)
    , FShared(shared)
{
}

TReportReader::~TReportReader() = default;

TRoot* TReportReader::Read(QIODevice& input, QString* error)
{
    QString message = Parse(input);
    if (!message.isEmpty()) {
        if (error)
            *error = message;
        return nullptr; // the partly built root goes with the reader
    }
    return Finish(error);
}

TRoot* TReportReader::Finish(QString* error)
{
    if (!FRoot) {
        if (error)
            *error = QStringLiteral("No report information found in the XML file!");
        return nullptr;
    }
    if (FCollectFileAges)
        FRoot->CollectFileAges = true;
    if (FRoot->Available)
        FRoot->RefreshVolumeInfo(false); // live free and total space replace the report's
    FRoot->RootFolder->SetFlag(TFolderData::fdExpanded, true);
    return FRoots.AddRoot(std::move(FRoot));
}

bool TReportReader::ReadFirstPart(QIODevice& input, qint64 length)
{
    return ParsePart(input, length, {}, [this]() -> std::optional<std::string> {
        // Only the document element and folders may be open where the next part starts.
        if (!FRoot || !FRootFolderSeen || DocumentElement() != "Root")
            return std::nullopt;
        const int folders = int(OpenFolders(FCurrent).size());
        if (folders == 0 || Depth() != 1 + folders)
            return std::nullopt;
        return Repeated("</Folder>", folders) + "</Root>";
    });
}

bool TReportReader::ReadLaterPart(QIODevice& input, qint64 length)
{
    // The folders open where the part starts are unknown here: the prefix
    // opens more than trees are deep (a part that closes more fails and the
    // report is read in one pass), and the first of them stands in for the
    // folder the part's first folder belongs to.
    FLaterPart = true;
    FStandIns.push_back({std::make_unique<TFolderData>(nullptr, false, std::string(), nullptr)});
    FCurrent = FStandIns.back().Node.get();
    constexpr int opened = 256;
    return ParsePart(input, length, "<Root>" + Repeated("<Folder>", opened), [this]() -> std::optional<std::string> {
        const int closed = int(FStandIns.size()) - 1;
        const int folders = int(OpenFolders(FCurrent, StandInTop()).size());
        if (closed > opened || Depth() != folders - closed)
            return std::nullopt; // an element other than a folder is open
        return Repeated("</Folder>", folders + opened - closed) + "</Root>";
    });
}

bool TReportReader::Adopt(TReportReader& part, bool last)
{
    const std::vector<TFolderData*> open = OpenFolders(FCurrent);
    const size_t closed = part.FStandIns.size() - 1;
    // A part may close the root folder only as the last part, and must then
    // leave nothing open.
    if (closed > open.size() || (closed == open.size()) != last || (last && part.FCurrent != part.StandInTop()))
        return false;
    for (size_t level = 0; level < part.FStandIns.size(); ++level) {
        TStandIn& standIn = part.FStandIns[level];
        if (level == open.size()) {
            // Above the root folder: nothing may have arrived there.
            const TFolderData& n = *standIn.Node;
            if (!n.Children().empty() || n.OwnAggregates() || standIn.FilesAssigned || standIn.AgesAssigned)
                return false;
        } else if (!Merge(standIn, *open[level])) {
            return false;
        }
    }
    if (part.FCurrent == part.StandInTop())
        FCurrent = closed < open.size() ? open[closed] : nullptr;
    else
        FCurrent = part.FCurrent; // below a folder merged above
    FJustEntered = part.FJustEntered;
    FCollectFileAges = FCollectFileAges || part.FCollectFileAges;
    FDone += part.FDone;
    return true;
}

bool TReportReader::Merge(TStandIn& standIn, TFolderData& folder)
{
    TFolderData& n = *standIn.Node;
    const bool hasChildren = !n.Children().empty();
    if (!hasChildren && !n.OwnAggregates() && !standIn.FilesAssigned && !standIn.AgesAssigned)
        return true;
    if (folder.IsFilesItem())
        return false; // folders below a files item: a single pass sorts that out
    // A folder's statistics give way to its children's, as when its first
    // child is read (the root folder keeps its own).
    if (hasChildren && folder.Children().empty() && &folder != FRoot->RootFolder.get())
        folder.SetOwnAggregates(nullptr);
    // The part's folders belong to this root already (FolderRoot).
    for (TFolderData* child : n.TakeChildren()) {
        child->Parent = &folder;
        folder.AppendChild(child);
    }
    if (standIn.FilesAssigned)
        folder.FilesSizeData() = n.FilesSizeData();
    if (const TFileAggregates* own = n.OwnAggregates()) {
        TFileAggregates& target = folder.EnsureOwnAggregates();
        const TFileAgeDistribution ages = standIn.AgesAssigned ? own->Ages : target.Ages;
        target.Extensions.AddAll(own->Extensions);
        target.Users.AddAll(own->Users);
        target.Ages = ages;
    }
    return true;
}

void TReportReader::TShared::SetRoot(TRoot* root)
{
    {
        std::lock_guard lock(FLock);
        if (FRootKnown)
            return;
        FRootKnown = true;
        FRoot = root;
    }
    FRootSet.notify_all();
}

TRoot* TReportReader::TShared::WaitForRoot()
{
    std::unique_lock lock(FLock);
    FRootSet.wait(lock, [this] { return FRootKnown; });
    return FRoot;
}

TRoot* TReportReader::FolderRoot()
{
    if (!FLaterPart)
        return FRoot.get();
    if (!FLaterPartRoot && !(FLaterPartRoot = FShared->WaitForRoot()))
        throw GiveUpPart; // the head made no root: one pass tells why
    return FLaterPartRoot;
}

bool TReportReader::Differences() const
{
    // A later part knows the first part's root once its first folder began;
    // before, a negative counter fails the part and one pass reads it all.
    const TRoot* root = FRoot ? FRoot.get() : FLaterPartRoot;
    return root && root->IsCompared;
}

TFolderData* TReportReader::StandInTop() const
{
    return FStandIns.empty() ? nullptr : FStandIns.back().Node.get();
}

void TReportReader::CheckLaterPartElement(std::string_view n) const
{
    // Stand-ins take folders and what their files items write, nothing else;
    // head elements belong to the first part.
    if (!IsFolderElement(n) || (FCurrent == StandInTop() && n != "Folder"))
        throw GiveUpPart;
}

void TReportReader::MarkStandIn(bool TStandIn::*mark)
{
    if (!FLaterPart || !FCurrent->IsFilesItem())
        return;
    for (TStandIn& standIn : FStandIns)
        if (standIn.Node.get() == FCurrent->Parent)
            standIn.*mark = true;
}

void TReportReader::OnStart(std::string_view n, const TReportAttributes& a)
{
    if (FLaterPart)
        CheckLaterPartElement(n);
    if (n == "Item") { // the most frequent element first
        if (FAggregate)
            AddItem(FListItems, FAggregateIsExtensions, Differences(), a);
        return;
    }
    if (FRoot && n == "TTopSizeFileList") {
        FRoot->TopFiles = std::make_unique<TTopSizeFileList>(int(Number(a, "Max", 0, 1000000)));
        return;
    }
    if (FRoot && FRoot->TopFiles && n == "TopFile") {
        TCustomFileData f;
        f.Name = XmlUnescapeBytes(a.Find("name", 0).value_or(""));
        f.Path = XmlUnescapeBytes(a.Find("Path", 1).value_or(""));
        f.Attributes = uint32_t(Number(a, "FileAttributes", 0, UINT32_MAX, 4));
        f.LastAccessTime = Time(a, "LastAccessLow", "LastAccessHigh", 7);
        f.LastWriteTime = Time(a, "LastChangeLow", "LastChangeHigh", 5);
        f.Size = int64_t(Time(a, "SizeLow", "SizeHigh", 2)); // the same two 32-bit halves
        f.Available = FRoot->Available;
        FRoot->TopFiles->Insert(std::move(f));
        return;
    }
    if (FCurrent) {
        if (n == "LastAccessDate") {
            FCurrent->LastAccessDate = Time(a);
            return;
        }
        if (n == "LastChangeDate") {
            FCurrent->LastChangeDate = Time(a);
            return;
        }
        if (n == "CreationDate") {
            FCurrent->CreationDate = Time(a);
            return;
        }
        if (n == "SizeData") {
            if (!FCurrent->IsFilesItem())
                FCurrent->SizeData() = Counters(a, Differences());
            return;
        }
        if (n == "FilesSizeData") {
            FCurrent->FilesSizeData() = Counters(a, Differences());
            MarkStandIn(&TStandIn::FilesAssigned);
            return;
        }
        if (n == "FileAgeDistribution") {
            FCurrent->EnsureOwnAggregates().Ages = Ages(a);
            MarkStandIn(&TStandIn::AgesAssigned);
            FCollectFileAges = true;
            return;
        }
    }
    if (n == "Folder") {
        StartFolder(a);
        return;
    }
    if (n == "TExtensionSizeArray" || n == "TUserSizeArray") {
        if (!FCurrent)
            throw TReportStop{QStringLiteral("Folder not Assigned at begin of '%1' Node").arg(QString::fromLatin1(n.data(), qsizetype(n.size())))};
        FAggregate = &FCurrent->EnsureOwnAggregates();
        FAggregateIsExtensions = n == "TExtensionSizeArray";
        return;
    }
    if (n == "ExcludePatterns" || n == "IncludePatterns") {
        if (!FRoot)
            throw TReportStop{QStringLiteral("'%1' before 'Path'").arg(QString::fromLatin1(n.data(), qsizetype(n.size())))};
        FPatterns = n == "ExcludePatterns" ? &FRoot->ExcludePatterns : &FRoot->IncludePatterns;
        FPatterns->Clear();
    }
}

void TReportReader::FlushListItems()
{
    if (!FAggregate)
        return;
    FAggregate->Extensions.TakeAll(FListItems.Extensions);
    FAggregate->Users.TakeAll(FListItems.Users);
}

void TReportReader::CountFolder()
{
    if (FShared) {
        if (FShared->Stop.load(std::memory_order_relaxed))
            throw TReportStop{QStringLiteral("Cancelled")};
        if (FLaterPart) {
            FShared->Done.fetch_add(1, std::memory_order_relaxed);
            ++FDone;
            return;
        }
    }
    ++FDone;
    if (FProgress && !FProgress(FDone + (FShared ? FShared->Done.load(std::memory_order_relaxed) : 0), FTotal)) {
        if (FShared) {
            FShared->Cancelled = true;
            FShared->Stop = true;
        }
        throw TReportStop{QStringLiteral("Cancelled")};
    }
}

void TReportReader::StartFolder(const TReportAttributes& a)
{
    if (!FRoot && !FLaterPart)
        throw TReportStop{QStringLiteral("'Folder' before 'Path'")};
    // The list being read belongs to the enclosing folder, whose statistics
    // a subfolder would replace under it.
    if (FAggregate)
        throw TReportStop{QStringLiteral("'Folder' inside '%1'").arg(FAggregateIsExtensions ? QStringLiteral("TExtensionSizeArray") : QStringLiteral("TUserSizeArray"))};
    if (!FRootFolderSeen) {
        FRootFolderSeen = true; // the root folder exists already
        FJustEntered = false;
        // Later parts take the root once its own fields are read (whether it
        // holds a comparison decides which counters they accept), never
        // while they are written.
        if (FShared)
            FShared->SetRoot(FRoot.get());
        return;
    }
    if (!FCurrent)
        throw TReportStop{QStringLiteral("Folder not Assigned at begin of 'Folder' Node")};
    const bool filesNode = Number(a, "IsFilesNode", -1, 1, 1) != 0;
    if (!filesNode)
        CountFolder();
    if (FJustEntered && !FCurrent->IsFilesItem()) {
        // The folder has children: its statistics come from them.
        FCurrent->SetOwnAggregates(nullptr);
    }
    auto* node = new TFolderData(FCurrent, filesNode, std::string(), FolderRoot());
    FCurrent->AppendChild(node);
    FCurrent = node;
    FJustEntered = true;
}

void TReportReader::OnEnd(std::string_view n, const std::string& text)
{
    if (n == "Item")
        return; // the most frequent element: nothing to do at its end
    if (FCurrent) {
        if (n == "Name") {
            if (FCurrent->Parent && !FCurrent->IsFilesItem())
                FCurrent->Name = XmlUnescapeBytes(text);
            return;
        }
        if (n == "Attributes") {
            FCurrent->Attributes = uint32_t(ToNumber(text, "Attributes"));
            return;
        }
        if (n == "Error") {
            FCurrent->Error = int32_t(ToNumber(text, "Error"));
            return;
        }
    }
    if (FRoot && EndRootField(n, text))
        return;
    if (n == "Path") {
        if (FRoot)
            throw TReportStop{QStringLiteral("A second 'Path' in the report")};
        const std::string path = XmlUnescapeBytes(text);
        if (path.empty())
            throw TReportStop{QStringLiteral("The report's 'Path' is empty")};
        FRoot = TRoot::CreateForReport(FRoots, QString::fromLocal8Bit(path.data(), qsizetype(path.size())));
        FRoot->RootFolder->Name = path;
        FCurrent = FRoot->RootFolder.get();
        FRootFolderSeen = false;
        return;
    }
    if (n == "Folder") {
        if (!FCurrent)
            throw TReportStop{QStringLiteral("Folder not Assigned at end of 'Folder' Node")};
        if (FLaterPart && FCurrent == StandInTop()) {
            // The part closes a folder it did not open: stand in for its parent.
            FStandIns.push_back({std::make_unique<TFolderData>(nullptr, false, std::string(), nullptr)});
            FCurrent->Parent = StandInTop();
        }
        FCurrent = FCurrent->Parent;
        FJustEntered = false;
        return;
    }
    if (n == "TExtensionSizeArray" || n == "TUserSizeArray") {
        FlushListItems();
        FAggregate = nullptr;
        return;
    }
    if (n == "ExcludePatterns" || n == "IncludePatterns") {
        FPatterns = nullptr;
        return;
    }
    if (n == "pattern" && FPatterns)
        FPatterns->Insert(FPatterns->Count(), QString::fromStdString(XmlUnescapeBytes(Trimmed(text))));
}

bool TReportReader::EndRootField(std::string_view n, const std::string& text)
{
    TRoot& r = *FRoot;
    if (n == "ArchiveBitFilesOnly")
        r.ArchiveBitFilesOnly = ToBool(text);
    else if (n == "CreatedPastDaysOnly")
        r.CreatedPastDaysOnly = int(ToNumber(text, "CreatedPastDaysOnly"));
    else if (n == "Filesystem")
        r.Filesystem = QString::fromStdString(XmlUnescapeBytes(text));
    else if (n == "SectorsPerCluster")
        r.SectorsPerCluster = uint32_t(ToNumber(text, "SectorsPerCluster"));
    else if (n == "BytesPerSector")
        r.BytesPerSector = uint32_t(ToNumber(text, "BytesPerSector"));
    else if (n == "BytesPerCluster")
        r.BytesPerCluster = uint32_t(ToNumber(text, "BytesPerCluster"));
    else if (n == "Compressed")
        r.Compressed = ToBool(text);
    else if (n == "IsCompared")
        r.IsCompared = ToBool(text);
    else if (n == "FileBasedCompression")
        r.FileBasedCompression = ToBool(text);
    else if (n == "FoldersOccupySpace")
        r.FoldersOccupySpace = ToBool(text);
    else if (n == "UserDefinedClusterSize")
        r.UserDefinedClusterSize = uint32_t(ToNumber(text, "UserDefinedClusterSize"));
    else if (n == "Title")
        r.Title = QString::fromStdString(XmlUnescapeBytes(text));
    else if (n == "UsedBytesOnDrive")
        r.TotalBytes = ToNumber(text, "UsedBytesOnDrive");
    else if (n == "FreeBytesOnDrive")
        r.FreeBytes = ToNumber(text, "FreeBytesOnDrive");
    else
        return false;
    return true;
}

} // namespace kelvane
