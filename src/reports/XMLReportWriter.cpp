/*
 * Writes a scanned root to an XML report file. A TXMLFileStream is opened for UTF-8 output and
 * gets a stylesheet instruction pointing into the program's folder. The Root element then holds
 * the application title, version and local date and time, followed by the root's path, filters,
 * volume figures and its optional top-size file list. The folder tree comes last, through
 * WriteReportFolders. The caller gets the error text from Open or Close, or "Cancelled".
 */
#include "XMLReportWriter.h"

#include "ReportFolderWriter.h"
#include "XMLFileStream.h"
#include "lib/ApplicationInfo.h"
#include "lib/platform/VersionResource.h"
#include "scan/Root.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace kelvane {

namespace {

QByteArray Bool(bool value)
{
    // True is written as "-1" and false as "0".
    return value ? QByteArray("-1") : QByteArray("0");
}

void WritePatterns(TXMLFileStream& xml, const TPatterns& patterns)
{
    // The list's own name becomes the element name, and each pattern becomes an escaped child
    // element.
    const QByteArray name = patterns.ListName.toUtf8();
    xml.StartElement(name.constData());
    for (const QString& p : patterns.Patterns())
        xml.WriteTextElement("pattern", XmlEscape(p));
    xml.EndElement(name.constData());
}

void WriteTopFiles(TXMLFileStream& xml, const TTopSizeFileList& list)
{
    TXMLAttributes max;
    max.Add("Max", list.Capacity());
    xml.StartElement("TTopSizeFileList", &max);
    for (const TCustomFileData& f : list.Files()) {
        TXMLAttributes a;
        a.Add("name", std::string_view(f.Name)).Add("Path", std::string_view(f.Path));
        // The 64-bit size is split into two unsigned 32-bit halves. For example, 5 GiB
        // (0x140000000) is written as SizeLow 1073741824 (0x40000000) and SizeHigh 1.
        a.AddUnsigned("SizeLow", uint32_t(uint64_t(f.Size))).AddUnsigned("SizeHigh", uint32_t(uint64_t(f.Size) >> 32));
        a.AddUnsigned("FileAttributes", f.Attributes);
        a.AddUnsigned("LastChangeLow", FileTimeLow(f.LastWriteTime)).AddUnsigned("LastChangeHigh", FileTimeHigh(f.LastWriteTime));
        a.AddUnsigned("LastAccessLow", FileTimeLow(f.LastAccessTime)).AddUnsigned("LastAccessHigh", FileTimeHigh(f.LastAccessTime));
        xml.WriteEmptyElement("TopFile", a);
    }
    xml.EndElement("TTopSizeFileList");
}

QString ProgramFolder()
{
    // Follows /proc/self/exe to the real executable and drops its last path component.
    // "/opt/k/bin/prog" gives "/opt/k/bin/". If the link cannot be resolved, the canonical path is
    // empty and the result is just "/".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
}

} // namespace

QString SaveXMLReport(TRoot& root, const QString& fileName, const TReportProgress& progress)
{
    TXMLFileStream xml(fileName, QStringLiteral("UTF-8"), true);
    xml.Version = QStringLiteral("1.0");
    xml.LineBreak = true;
    xml.ShortEmptyTags = true;
    if (const QString error = xml.Open(); !error.isEmpty())
        return error;
    xml.WriteProcessingInstruction("xml-stylesheet",
                                   "type=\"text/xsl\" href=\"file://" + XmlEscape(ProgramFolder()) + "dromlet.xsl\"");
    xml.StartElement("Root");
    xml.WriteTextElement("Application", XmlEscape(ApplicationTitle()));
    xml.WriteTextElement("Version", XmlEscape(GetVersionText(3, QString())));
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // The date is written in the current locale's short date format, followed by the long time
    // format.
    xml.WriteTextElement("Date", XmlEscape(locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                           + locale.toString(now.time(), QLocale::LongFormat)));
    xml.WriteTextElement("Path", XmlEscape(std::string_view(root.PathBytes)));
    WritePatterns(xml, root.ExcludePatterns);
    WritePatterns(xml, root.IncludePatterns);
    xml.WriteTextElement("ArchiveBitFilesOnly", Bool(root.ArchiveBitFilesOnly));
    xml.WriteNumberElement("CreatedPastDaysOnly", root.CreatedPastDaysOnly);
    xml.WriteTextElement("Filesystem", XmlEscape(root.Filesystem));
    xml.WriteNumberElement("SectorsPerCluster", root.SectorsPerCluster);
    xml.WriteNumberElement("BytesPerSector", root.BytesPerSector);
    xml.WriteNumberElement("BytesPerCluster", root.BytesPerCluster);
    xml.WriteTextElement("Compressed", Bool(root.Compressed));
    xml.WriteTextElement("FileBasedCompression", Bool(root.FileBasedCompression));
    xml.WriteTextElement("FoldersOccupySpace", Bool(root.FoldersOccupySpace));
    xml.WriteTextElement("IsCompared", Bool(root.IsCompared));
    xml.WriteTextElement("Title", XmlEscape(root.GetTitle()));
    xml.WriteNumberElement("UserDefinedClusterSize", root.UserDefinedClusterSize);
    xml.WriteNumberElement("UsedBytesOnDrive", root.TotalBytes);
    xml.WriteNumberElement("FreeBytesOnDrive", root.FreeBytes);
    // The top-size list is written only when the root has one.
    if (root.TopFiles)
        WriteTopFiles(xml, *root.TopFiles);
    // Folders must follow every header element and precede the closing Root tag.
    if (!WriteReportFolders(xml, root, progress))
        return QStringLiteral("Cancelled"); // the writer is dropped: nothing replaces the file
    xml.EndElement("Root");
    return xml.Close();
}

} // namespace kelvane
