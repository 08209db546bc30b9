/*
 * Chooses the paged device that an unattended print draws on. A "pdf:" name gives a QPdfWriter
 * writing into an output file; any other name gives a QPrinter for that printer, or for the
 * default one. When this fails, both devices stay null and the reason goes into FError, so
 * Device() returns null. FPdf writes into FFile, so every path that ends the file releases the
 * writer first.
 */
#include "PrintTarget.h"

#include "lib/ApplicationInfo.h"
#include "lib/platform/OutputFile.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace kelvane {

QString TPrintTarget::PdfFile(const QString& printerName)
{
    // The prefix is matched in any case: "PDF:report.pdf" gives "report.pdf", and a bare "pdf:"
    // gives an empty text, which the constructor rejects.
    return printerName.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive) ? printerName.mid(4) : QString();
}

TPrintTarget::TPrintTarget(const QString& printerName, bool landscape, const QString& documentTitle)
{
    const QPageLayout::Orientation orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (printerName.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive)) {
        FFileName = PdfFile(printerName);
        if (FFileName.isEmpty()) {
            FError = QStringLiteral("The printer name \"pdf:\" names no file");
            return;
        }
        FFile = OpenOutputFile(FFileName, false);
        if (!FFile->isOpen()) {
            FError = QStringLiteral("An error occurred while opening the file: %1\r\n%2").arg(FFileName, FFile->errorString());
            return;
        }
        FPdf = std::make_unique<QPdfWriter>(FFile.get());
        FPdf->setTitle(documentTitle);
        FPdf->setCreator(ApplicationTitle());
        FPdf->setResolution(600);
        // Zero margins make the page cover the whole paper, which TPrintCanvas's coordinates
        // assume.
        FPdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF()));
        return;
    }
    QPrinterInfo printer = QPrinterInfo::printerInfo(printerName);
    if (printer.isNull())
        printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        FError = QStringLiteral("No printer is installed. To print into a PDF file, set the option PrinterName to pdf: followed by the "
                                "file's path");
        return;
    }
    FPrinter = std::make_unique<QPrinter>(printer, QPrinter::HighResolution);
    // Full-page mode for the same reason: canvas coordinates start at the paper's corner, not at
    // the printable area.
    FPrinter->setFullPage(true);
    FPrinter->setPageOrientation(orientation);
    FPrinter->setDocName(documentTitle);
}

TPrintTarget::~TPrintTarget()
{
    // The writer is released before the file is finished, because it writes into that file.
    FPdf.reset();
    if (FFile && FFile->isOpen())
        FinishOutputFile(*FFile, true); // never finished: the old file stays
}

QPagedPaintDevice* TPrintTarget::Device() const
{
    if (FPdf)
        return FPdf.get();
    return FPrinter.get();
}

QString TPrintTarget::Finish()
{
    if (!FFile)
        return {};
    FPdf.reset();
    const bool written = FinishOutputFile(*FFile);
    // The message is read before the file object is destroyed, since the file object holds it.
    const QString error = FFile->errorString();
    FFile.reset();
    if (!written)
        return QStringLiteral("An error occurred while writing to the file: %1\r\n%2").arg(FFileName, error);
    return {};
}

} // namespace kelvane
