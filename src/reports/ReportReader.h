#pragma once
#include "XMLReportParser.h"
#include "XMLReportWriter.h"
#include "scan/FileAggregates.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvane {

class TFolderData;
class TPatterns;
class TRoot;
class TRoots;

// Builds a root from the elements of a report. It reads a whole report in
// one pass, or one part of a report that is read in parts side by side: the
// first part (the head and the first folders) and later parts, each of which
// starts with a folder element inside folders it cannot know. A later part
// hangs what it reads below stand-ins for those folders; the first part's
// reader then adopts each later part in order and ends in the very state a
// single pass would have reached. A part whose content only a single pass
// can read (anything but folder elements where a later part starts or below
// its stand-ins) fails, and the caller reads the whole report again.
class TReportReader : public TReportParser {
public:
    // What the readers of one report's parts share.
    struct TShared {
        std::atomic<int> Done{0};     // folders read by later parts
        std::atomic<bool> Stop{false}; // cancelled, or a part failed
        std::atomic<bool> Cancelled{false};

        // The root the first part makes at the report's head, which the
        // later parts' folders belong to from the start. The first call
        // counts: the first part ends with a null one, which lets waiting
        // parts give up when the head made no root.
        void SetRoot(TRoot* root);
        TRoot* WaitForRoot();

    private:
        std::mutex FLock;
        std::condition_variable FRootSet;
        bool FRootKnown = false;
        TRoot* FRoot = nullptr;
    };

    TReportReader(TRoots& roots, const TReportProgress& progress, TShared* shared = nullptr);
    ~TReportReader() override;

    // A whole report. Returns the new root, or null with the reason in error.
    TRoot* Read(QIODevice& input, QString* error);

    // The first length bytes of input as the first part.
    bool ReadFirstPart(QIODevice& input, qint64 length);
    // The next length bytes of input, starting with a folder start tag.
    bool ReadLaterPart(QIODevice& input, qint64 length);
    // Takes over what a later part read, as if this reader had read it; the
    // last part must close every folder.
    bool Adopt(TReportReader& part, bool last);
    // After the last part: the new root, or null with the reason in error.
    TRoot* Finish(QString* error);
    // Folders read so far (for the progress).
    int Done() const { return FDone; }

private:
    // A folder open before a later part starts: what the part did to it.
    struct TStandIn {
        std::unique_ptr<TFolderData> Node;
        bool FilesAssigned = false; // its files counters were set (by its files item)
        bool AgesAssigned = false;  // its file ages were set
    };

    void OnStart(std::string_view name, const TReportAttributes& attributes) override;
    void OnEnd(std::string_view name, const std::string& text) override;
    void StartFolder(const TReportAttributes& attributes);
    bool EndRootField(std::string_view name, const std::string& text);
    void CountFolder();
    void CheckLaterPartElement(std::string_view name) const;
    void MarkStandIn(bool TStandIn::*mark);
    // Moves the items read so far into the list's folder.
    void FlushListItems();
    TFolderData* StandInTop() const;
    // The report holds a compared tree: its counters are differences.
    bool Differences() const;
    // The root new folders belong to (a later part waits for the first's).
    TRoot* FolderRoot();
    bool Merge(TStandIn& standIn, TFolderData& folder);

    TRoots& FRoots;
    const TReportProgress FProgress;
    TShared* FShared;
    bool FLaterPart = false;
    std::vector<TStandIn> FStandIns; // of a later part: [0] holds the folder open where it starts, [1] its parent, ...
    int FTotal = 10;
    std::unique_ptr<TRoot> FRoot;
    TRoot* FLaterPartRoot = nullptr; // the first part's, once known
    TFolderData* FCurrent = nullptr;
    TFileAggregates* FAggregate = nullptr; // the one being read: its extensions or its owners
    bool FAggregateIsExtensions = false;
    // The items of the list being read, moved into FAggregate at its end:
    // a folder's list then takes one allocation of its exact size.
    TFileAggregates FListItems;
    TPatterns* FPatterns = nullptr;
    bool FRootFolderSeen = true;
    bool FJustEntered = false;
    bool FCollectFileAges = false;
    int FDone = 0;
};

} // namespace kelvane
