/*
 * Writes a folder's branch to a file as an HTML table. The head holds the title and, optionally, a
 * stylesheet link. An optional header follows with the title and date, the root caption, the drive
 * line and the chart image. Then comes one table row per folder that WalkBranch visits, built from
 * the columns of the HTML export table. Lines are buffered and end with CR LF. Write failures show
 * only at Commit. Errors come back as text, success as an empty string.
 */
#include "HtmlExport.h"

#include "BufferedFileStream.h"
#include "ExportTable.h"
#include "lib/ApplicationInfo.h"
#include "lib/platform/Paths.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QFileInfo>
#include <QUrl>

namespace kelvane {

namespace {

// The image's bare name when it lies beside the page, so the page and its
// image can be moved together.
QString ImageReference(const QString& htmlFile, const QString& image)
{
    // Only the folders are compared, via SamePath. A page /out/r.html with image /out/c.png gives
    // "c.png", while an image in /tmp is returned exactly as given.
    const QFileInfo page(htmlFile);
    const QFileInfo picture(image);
    if (SamePath(picture.absolutePath(), page.absolutePath()))
        return picture.fileName();
    return image;
}

} // namespace

QString ExportHTMLFile(TFolderData& folder, const QString& fileName, const TExportOptions& options, const QString& imageName,
                       const TReportProgress& progress)
{
    TRoot& root = *folder.Root;
    // Cells are joined with "</td><td>" and written in HTML cell syntax, so each row is one line
    // between "<tr><td>" and "</td></tr>".
    const TExportTable table = TExportTable::ForMedium(options, emHtml, QStringLiteral("</td><td>"), TCellSyntax::Html);

    TBufferedFileStream file;
    if (const QString error = file.Open(fileName, false); !error.isEmpty())
        return QStringLiteral("An error occurred while opening the file: ") + fileName;
    auto line = [&file](const QString& text) { file.WriteBuffered((text + QStringLiteral("\r\n")).toUtf8()); };
    const QString title = HtmlEscaped(ApplicationTitle());

    line(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" >"));
    line(QStringLiteral("<HTML>"));
    line(QStringLiteral("<HEAD>"));
    line(QStringLiteral("<TITLE>") + title + QStringLiteral(" Report, ") + HtmlEscaped(folder.GetFullPath()) + QStringLiteral("</TITLE>"));
    line(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"));
    if (!options.HTMLStyleSheet.isEmpty())
        line(QStringLiteral("<link rel=\"stylesheet\" href=\"") + HtmlEscaped(QUrl::fromLocalFile(options.HTMLStyleSheet).toString(QUrl::FullyEncoded))
             + QStringLiteral("\" type=\"text/css\">"));
    line(QStringLiteral("</HEAD>"));
    line(QStringLiteral("<BODY>"));
    if (options.Medium(emHtml).IncludeHeader) {
        line(QStringLiteral("<h1 align=\"center\">") + title + QStringLiteral(" Report, ") + HtmlEscaped(DateStamp()) + QStringLiteral("</h1>"));
        line(QStringLiteral("<h1 align=\"center\">") + HtmlEscaped(root.ReportCaption()) + QStringLiteral("</h1>"));
        // The separator is markup: the drive line's pieces are escaped one by one.
        line(QStringLiteral("<h3>") + HtmlEscaped(DriveLine(root, QStringLiteral("\x01"), options.Format)).replace(QChar(1), QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"))
             + QStringLiteral("</h3>"));
        // The image appears only inside the header block, so a page without a header never shows
        // the chart.
        if (!imageName.isEmpty())
            line(QStringLiteral("<p align=\"center\"><img src=\"") + HtmlEscaped(ImageReference(fileName, imageName)) + QStringLiteral("\"></p>"));
    }
    line(QStringLiteral("<table border=1 cellpadding=2><tr><th>") + table.ColumnHeader(QStringLiteral("</th><th>"))
         + QStringLiteral("</th></tr>"));
    // The counter reports progress as folders are visited; the row callback always returns true,
    // so the walk is never cut short from here.
    TBranchProgress counter(folder, progress);
    WalkBranch(folder, options.Medium(emHtml).ExportFullBranch, counter, [&](const TFolderData& row) {
        line(QStringLiteral("<tr><td>") + table.Row(row) + QStringLiteral("</td></tr>"));
        return true;
    });
    line(QStringLiteral("</TABLE>"));
    line(QStringLiteral("</BODY></HTML>"));
    // Buffered writes can fail unseen until now, so this is where a write error surfaces, with the
    // stream's own message added.
    if (const QString error = file.Commit(); !error.isEmpty())
        return QStringLiteral("An error occurred while writing to the file: ") + fileName + QStringLiteral("\r\n") + error;
    return {};
}

} // namespace kelvane
