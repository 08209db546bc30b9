#pragma once
#include <QString>
#include <memory>

class QFileDevice;
class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

namespace kelvane {

// Where an unattended run prints: the printer of that name (the default
// printer when the name is empty or names no printer), or, for a name
// "pdf:" followed by a path, that PDF file (written under a temporary name
// and put in place when the document is complete). The device shows the
// whole paper.
class TPrintTarget {
public:
    TPrintTarget(const QString& printerName, bool landscape, const QString& documentTitle);
    ~TPrintTarget();
    TPrintTarget(const TPrintTarget&) = delete;
    TPrintTarget& operator=(const TPrintTarget&) = delete;

    // Null, with the reason in Error(), when there is nothing to print on.
    QPagedPaintDevice* Device() const;
    const QString& Error() const { return FError; }
    // After the painting has ended: the PDF file takes its place. Returns
    // an empty text or the error.
    QString Finish();

    // The file of a "pdf:" printer name, or empty.
    static QString PdfFile(const QString& printerName);

private:
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<QFileDevice> FFile;
    std::unique_ptr<QPdfWriter> FPdf;
    QString FFileName;
    QString FError;
};

} // namespace kelvane
