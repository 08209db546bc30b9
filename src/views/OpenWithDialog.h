#pragma once
#include "lib/DesktopApplications.h"

#include <QDialog>
#include <vector>

class QListWidget;

namespace kelvane {

// Lets the user choose the application that opens a file, from the
// desktop's applications for the file's type (best first).
class TOpenWithDialog : public QDialog {
    Q_OBJECT
public:
    TOpenWithDialog(const QString& path, std::vector<TDesktopApplication> applications, QWidget* parent = nullptr);

    // The application chosen; -1 for none.
    int Chosen() const;

private:
    QListWidget* FList;
};

} // namespace kelvane
