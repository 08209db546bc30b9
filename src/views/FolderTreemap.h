#pragma once
#include "FolderListing.h"
#include "TreemapLayout.h"

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvane {

class TExtensionSizeArray;
class TFolderData;
struct TDisplayFormat;

// The treemap of a folder's branch down to its files, as the "Treemap" page
// shows it: the folders from the tree, the files of the folders big enough
// to show them read from the disk (as the details list reads them), each
// file in the colour of its extension's row on the extensions page, the
// rest of a folder (files and folders too small to show) in grey.
//
// Made in two steps: a snapshot of the tree on the window's thread (the
// tree changes there only), then the files are read, laid out and drawn on
// any thread, which never touches the tree's nodes.
class TFolderTreemap {
public:
    // Folders and files narrower or lower than this stay whole.
    static constexpr double MinimumSide = 4;
    static constexpr QRgb RestColour = 0xFF585858;

    // What the layout needs of the tree.
    struct TSource {
        struct TFolder {
            TFolderData* Node = nullptr; // only named, never read, away from the window's thread
            std::string Name;
            double Value = 0;
            // What is counted below it: its value, or more while a scan runs
            // and its subfolders already count more.
            double Content = 0;
            int32_t FirstChild = 0; // subfolders big enough to show, neighbours in Folders
            int32_t ChildCount = 0;
        };
        std::vector<TFolder> Folders; // the shown folder first
        std::string Path;             // of the shown folder, bytes ending in "/"
        bool ListsFiles = false;      // only a live scan's folders are on the disk as the tree says
        QString UserFilter;
        QString ExtensionFilter;
        int ValueType = 0;
        QSize Pixels;
        // By extension key id; empty when the scan kept no extension statistics.
        std::unordered_map<uint32_t, QRgb> ExtensionColours;
    };

    // The view type the areas follow: the byte counters and the file count
    // as shown, every other column by size.
    static int AreaValueType(int viewType);
    // On the window's thread: the folder's branch as far as it can show in
    // an image of this size.
    static TSource Snapshot(TFolderData& folder, int viewType, QSize pixels);
    // On any thread: the files of the folders that show read from the disk
    // under the guard (which holds the folder's root), the layout and its
    // picture. Null when the guard was cancelled.
    static std::unique_ptr<TFolderTreemap> Build(const TSource& source, TFolderListing::TGuard& guard);
    // Extension key ids in the colours of the extensions page's rows.
    static std::unordered_map<uint32_t, QRgb> ExtensionColours(const TExtensionSizeArray& extensions);

    const TTreemapLayout& Layout() const { return FLayout; }
    const QImage& Image() const { return FImage; }
    // The folder an item stands for, or the one holding a file or a rest.
    TFolderData* FolderOf(int item) const;
    // The item of a folder; -1 when it does not show.
    int ItemOf(const TFolderData* folder) const;
    // Window's thread only: they read the folder nodes.
    QString PathOf(int item) const;
    QString ValueText(int item, const TDisplayFormat& format) const;
    bool IsFile(int item) const { return item >= 0 && FLayout.Items()[size_t(item)].Data <= FileData(0); }
    bool IsRest(int item) const { return item >= 0 && FLayout.Items()[size_t(item)].Data == RestData; }

private:
    // Item data: a folder's index in the snapshot, a rest, or a file.
    static constexpr int32_t RestData = -1;
    static constexpr int32_t FileData(size_t file) { return -2 - int32_t(file); }

    TTreemapLayout FLayout;
    QImage FImage;
    int FValueType = 0;
    std::vector<TFolderData*> FFolders; // by snapshot index
    std::vector<std::string> FFileNames;
};

} // namespace kelvane
