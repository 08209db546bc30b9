#pragma once
#include <QComboBox>
#include <functional>

namespace kelvane {

class TGlobalOptions;

// The path box of the scanning toolbar: the drives and the recently scanned
// paths, filled anew each time it drops down. Recent paths beyond
// MRUMaximum (the oldest) and folders that no longer exist leave the option
// on the way. In restricted mode it lists only the allowed folders.
class TFolderCombo : public QComboBox {
    Q_OBJECT
public:
    TFolderCombo(TGlobalOptions& options, QWidget* parent = nullptr);
    void SetRestricted(const QStringList& allowed);
    // Refills the list as the drop-down does; exists tells whether a recent
    // folder is still there (by default: asks the system).
    void Refill(const std::function<bool(const QString&)>& exists = {});
    void showPopup() override;

signals:
    // Enter, or the drop-down closed on another entry than shown before.
    void StartRequested(const QString& path);

private:
    TGlobalOptions& FOptions;
    bool FRestricted = false;
    QString FShownBefore;
};

} // namespace kelvane
