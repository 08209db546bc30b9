#pragma once
#include <QObject>

class QAction;
class QMenu;

namespace kelvane {

class TFolderData;
class TMainForm;

// Compressing and decompressing what the user chose in the tree or the
// details list, where the volume compresses single files (btrfs, f2fs):
// the storage changes on disk and the entries are counted again. On other
// volumes the commands stay disabled and say why.
class TCompressionCommands : public QObject {
    Q_OBJECT
public:
    explicit TCompressionCommands(TMainForm& form);

    QAction* CompressAction() const { return FCompress; }
    QAction* DecompressAction() const { return FDecompress; }
    // Enables the actions for the selection of the view worked in last.
    void UpdateStates();
    // The two actions, for an entry menu.
    void AddToMenu(QMenu& menu);

private:
    void Apply(bool uncompress);
    // The selected entries are on a volume that compresses single files.
    bool SelectionCompressible() const;

    TMainForm& FForm;
    QAction* FCompress;
    QAction* FDecompress;
};

} // namespace kelvane
