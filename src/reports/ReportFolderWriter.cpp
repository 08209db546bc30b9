#include "ReportFolderWriter.h"

#include "ReportAgeNames.h"
#include "XMLFileStream.h"
#include "lib/platform/Processor.h"
#include "scan/FileAggregates.h"
#include "scan/KeyOrder.h"
#include "scan/Root.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <optional>

namespace kelvane {

namespace {

void WriteSizeData(TXMLFileStream& xml, std::string_view element, const TSizeData& d, const std::string* itemName = nullptr)
{
    xml.StartElement(element);
    if (itemName)
        xml.Attribute("name", std::string_view(*itemName));
    xml.Attribute("Size", d.Size);
    xml.Attribute("Allocated", d.Allocated);
    xml.Attribute("Wasted", d.Wasted);
    xml.Attribute("CDRom", int64_t(d.CDRom) * 2048);
    xml.Attribute("Files", d.Files);
    xml.Attribute("Folders", d.Folders);
    xml.Attribute("Compression", int32_t(d.Compression));
    xml.EndElement(element);
}

void WriteAggregate(TXMLFileStream& xml, std::string_view element, const TAssocSizeArray& aggregate, const TKeyOrder& order)
{
    if (aggregate.IsEmpty())
        return;
    xml.StartElement(element);
    for (const auto& [key, entry] : aggregate.SortedByKey(order))
        WriteSizeData(xml, "Item", entry.Data(), key);
    xml.EndElement(element);
}

void WriteAges(TXMLFileStream& xml, const TFileAgeDistribution& ages)
{
    xml.StartElement("FileAgeDistribution");
    for (size_t i = 0; i < TFileAgeDistribution::ClassCount; ++i) {
        xml.Attribute(ReportAgeNames::Counts[i], ages.Counts[i]);
        xml.Attribute(ReportAgeNames::Sizes[i], ages.Sizes[i]);
    }
    xml.EndElement("FileAgeDistribution");
}

// The walk in document order: a folder's element opens, its children follow,
// it closes after its last descendant.
class TFolderWalk {
public:
    // Starts at first, as if the walk from the root had just reached it.
    explicit TFolderWalk(const TFolderData* first)
        : FNext(first)
    {
        for (const TFolderData* node = first; node->Parent; node = node->Parent) {
            const auto& siblings = node->Parent->Children();
            FOpen.push_back({node->Parent, size_t(std::find(siblings.begin(), siblings.end(), node) - siblings.begin())});
        }
        std::reverse(FOpen.begin(), FOpen.end()); // outermost first
    }

    // The folder whose element opens next, or nullptr after the root closed.
    const TFolderData* Next() const { return FNext; }

    // Moves past the folder Next() gave, calling close for each folder
    // that closes before the next one opens.
    template <typename F>
    void Advance(F close)
    {
        const TFolderData* node = FNext;
        if (!node->Children().empty()) {
            FOpen.push_back({node, 0});
            FNext = node->Children().front();
            return;
        }
        close(*node);
        while (!FOpen.empty()) {
            TOpen& open = FOpen.back();
            if (++open.Child < open.Node->Children().size()) {
                FNext = open.Node->Children()[open.Child];
                return;
            }
            close(*open.Node);
            FOpen.pop_back();
        }
        FNext = nullptr;
    }

    // The open folders, outermost first.
    template <typename F>
    void ForEachOpen(F f) const
    {
        for (const TOpen& open : FOpen)
            f(*open.Node);
    }

private:
    struct TOpen {
        const TFolderData* Node;
        size_t Child; // the one being walked
    };
    std::vector<TOpen> FOpen;
    const TFolderData* FNext;
};

// Where a stretch of the walk starts and how many folders it holds.
struct TStretch {
    const TFolderData* First;
    int Count;
};

// The room a stretch's buffer starts with: most stretches fit.
constexpr size_t StretchRoom = 4 << 20;

// Cuts the walk into stretches one at a time: the first ones are rendered
// while the rest of the tree is still being cut.
class TStretchCutter {
public:
    TStretchCutter(const TFolderData& root, int length)
        : FWalk(&root)
        , FLength(length)
    {
    }

    // The next stretch, or none after the last.
    std::optional<TStretch> Next()
    {
        const TFolderData* first = FWalk.Next();
        if (!first)
            return std::nullopt;
        TStretch stretch{first, 0};
        while (stretch.Count < FLength && FWalk.Next()) {
            ++stretch.Count;
            FWalk.Advance([](const TFolderData&) {});
        }
        return stretch;
    }

private:
    TFolderWalk FWalk;
    int FLength;
};

class TStretchWriter {
public:
    TStretchWriter(TXMLFileStream& xml, const TRoot& root, const TKeyOrder& order)
        : FXml(xml)
        , FRoot(root)
        , FOrder(order)
    {
    }

    // Writes count folders from first on; stops early when stop is set.
    void Write(const TStretch& stretch, const std::atomic<bool>& stop)
    {
        TFolderWalk walk(stretch.First);
        walk.ForEachOpen([this](const TFolderData& node) { EnterPath(node); });
        auto close = [this](const TFolderData& node) {
            FXml.EndElement("Folder");
            LeavePath(node);
        };
        for (int i = 0; i < stretch.Count && !stop.load(std::memory_order_relaxed); ++i) {
            Open(*walk.Next());
            walk.Advance(close);
        }
    }

private:
    // The path grows and shrinks along the walk, as GetFullPathBytes would
    // build it for each folder, escaped as it grows: each name is escaped
    // once, not again in the path of every folder below it.
    void EnterPath(const TFolderData& node)
    {
        if (!node.Parent) {
            FRootName = node.Name;
            FPath.clear();
            AppendXmlEscaped(FPath, FRootName);
            FPathLengths.clear();
            return;
        }
        if (node.IsFilesItem())
            return;
        FPathLengths.push_back(FPath.size());
        if (node.Parent->Parent || FRootName.empty() || FRootName.back() == '/') {
            // After a "/" no escape reaches back into the text before.
            AppendXmlEscaped(FPath, node.Name);
        } else {
            // A root name without its "/" joins the first name: escaped together.
            FPath.clear();
            AppendXmlEscaped(FPath, FRootName + node.Name);
        }
        FPath.push_back('/');
    }

    void LeavePath(const TFolderData& node)
    {
        if (!node.Parent || node.IsFilesItem())
            return;
        FPath.resize(FPathLengths.back());
        FPathLengths.pop_back();
    }

    // Everything of a folder's element before its children.
    void Open(const TFolderData& node)
    {
        EnterPath(node);
        FXml.StartElement("Folder");
        FXml.EscapedAttribute("fullpath", FPath);
        FXml.Attribute("IsFilesNode", node.IsFilesItem() ? -1LL : 0LL);
        if (node.IsFilesItem()) {
            FXml.WriteTextElement("Name", std::string_view("[Files]"));
        } else {
            FName.clear();
            AppendXmlEscaped(FName, node.Name);
            FXml.WriteTextElement("Name", std::string_view(FName));
        }
        FXml.WriteNumberElement("Attributes", node.Attributes);
        if (node.Error != 0)
            FXml.WriteNumberElement("Error", node.Error);
        FXml.WriteFileTimeElement("LastAccessDate", node.LastAccessDate);
        FXml.WriteFileTimeElement("LastChangeDate", node.LastChangeDate);
        FXml.WriteFileTimeElement("CreationDate", node.CreationDate);
        WriteSizeData(FXml, "SizeData", node.SizeData());
        WriteSizeData(FXml, "FilesSizeData", node.FilesSizeData());
        if (node.Children().empty()) {
            // Inner folders carry no statistics: a reader sums them from the leaves.
            const TFileAggregates* own = node.OwnAggregates();
            if (own) {
                WriteAggregate(FXml, "TExtensionSizeArray", own->Extensions, FOrder);
                WriteAggregate(FXml, "TUserSizeArray", own->Users, FOrder);
            }
            if (FRoot.CollectFileAges)
                WriteAges(FXml, own ? own->Ages : TFileAgeDistribution());
        }
    }

    TXMLFileStream& FXml;
    const TRoot& FRoot;
    const TKeyOrder& FOrder;
    std::string FRootName;
    std::string FPath; // escaped
    std::vector<size_t> FPathLengths; // of FPath before each open folder's name
    std::string FName;
};

} // namespace

bool WriteReportFolders(TXMLFileStream& xml, const TRoot& root, const TReportProgress& progress, int stretchLength)
{
    TStretchCutter cutter(*root.RootFolder, std::max(1, stretchLength));
    std::vector<TStretch> stretches;
    for (std::optional<TStretch> stretch; stretches.size() < 2 && (stretch = cutter.Next());)
        stretches.push_back(*stretch);
    auto total = [&stretches] {
        int folders = 0;
        for (const TStretch& stretch : stretches)
            folders += stretch.Count;
        return std::max(10, folders);
    };
    std::atomic<bool> stop = false;
    const TKeyOrder order; // every key of the root was met before it is written
    if (stretches.size() == 1) {
        TStretchWriter(xml, root, order).Write(stretches.front(), stop);
        return !progress || progress(total(), total());
    }
    auto render = [&root, &order, &stop, &xml](const TStretch& stretch, TWrittenBytes buffer) {
        buffer.reserve(StretchRoom);
        TXMLFileStream memory(std::move(buffer));
        memory.LineBreak = xml.LineBreak;
        memory.ShortEmptyTags = xml.ShortEmptyTags;
        TStretchWriter(memory, root, order).Write(stretch, stop);
        return memory.TakeWritten();
    };
    // Each stretch on a thread of its own, a few ahead of the one written.
    const size_t ahead = size_t(ProcessorCount() + 1);
    std::deque<std::future<TWrittenBytes>> rendering;
    // Buffers already written out: their memory serves the next stretches.
    std::vector<TWrittenBytes> spare;
    size_t started = 0;
    auto startMore = [&] {
        while (started < stretches.size() && rendering.size() < ahead) {
            TWrittenBytes buffer;
            if (!spare.empty()) {
                buffer = std::move(spare.back());
                spare.pop_back();
            }
            // The stretch is copied: the list may grow meanwhile.
            rendering.push_back(std::async(std::launch::async, render, stretches[started++], std::move(buffer)));
        }
    };
    startMore();
    while (std::optional<TStretch> stretch = cutter.Next()) {
        stretches.push_back(*stretch);
        startMore();
    }
    const int folders = total();
    int done = 0;
    for (const TStretch& stretch : stretches) {
        startMore();
        TWrittenBytes written = rendering.front().get();
        rendering.pop_front();
        xml.WriteWritten(View(written));
        spare.push_back(std::move(written));
        done += stretch.Count;
        if (progress && !progress(done, folders)) {
            stop = true; // the futures wait for their threads as they go
            return false;
        }
    }
    return true;
}

} // namespace kelvane
