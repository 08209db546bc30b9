/*
 * Decides whether a finished scan belongs in the XML scan history, and appends one entry for it to
 * that history file. AppendHistoryEntry holds a lock file beside the history and reads and parses
 * any existing file. It makes sure the document has a declaration and a SCANS element, adds a Root
 * element with the path, date, version, the root folder's counters, the free space and the
 * exclusions, and then writes the whole document back. It returns an empty string on success and
 * otherwise a message for the user.
 */
#include "ScanHistory.h"

#include "Root.h"
#include "lib/XmlEscape.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/InputFile.h"
#include "lib/platform/OutputFile.h"
#include "lib/platform/VersionResource.h"

#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <pugixml.hpp>
#include <sstream>

namespace kelvane {

namespace {

// Plain decimal digits with no locale separators, so attribute values read back the same on any
// system.
std::string Number(long long value)
{
    return std::to_string(value);
}

} // namespace

// Only the size and allocated columns give a value, converted to the unit as TSizeData::GetValue
// does; every other column gives -1.
double THistoryData::GetValue(int viewType, TUnitType unit) const
{
    if (viewType != viewtypes::vt_size && viewType != viewtypes::vt_alloc)
        return -1;
    return SizeData.GetValue(viewType, unit).first;
}

bool BelongsInHistory(TRoot& root)
{
    const QStringList& include = root.IncludePatterns.Patterns();
    // Only a scan that succeeded and whose include list is empty, or starts with "*", is recorded.
    return root.ScanSucceeded() && (include.isEmpty() || include.front() == QLatin1String("*"));
}

QString AppendHistoryEntry(TRoot& root, const QString& historyFile)
{
    // A lock older than 30 seconds counts as stale and may be taken over; another writer is waited
    // for up to 10 seconds before giving up.
    QLockFile lock(historyFile + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000))
        return QStringLiteral("The history file is locked by another program");

    pugi::xml_document doc;
    // A missing file starts an empty document, but an existing file must open and parse, because
    // returning here leaves the present history untouched rather than replacing it.
    if (PathExists(historyFile)) {
        QString why;
        const std::unique_ptr<QFile> existing = OpenRegularFile(historyFile, &why);
        if (!existing)
            return QStringLiteral("Could not parse XML file %1!\r\n\r\n%2").arg(historyFile, why);
        const QByteArray data = existing->readAll();
        const pugi::xml_parse_result parsed =
            doc.load_buffer(data.constData(), size_t(data.size()), pugi::parse_default | pugi::parse_declaration);
        if (!parsed)
            return QStringLiteral("Could not parse XML file %1!\r\n\r\n%2").arg(historyFile, QString::fromUtf8(parsed.description()));
    }
    // The existing declaration is loaded as a node through parse_declaration, so a second one is
    // added only when the file had none.
    if (doc.first_child().type() != pugi::node_declaration) {
        pugi::xml_node declaration = doc.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        declaration.append_attribute("standalone") = "no";
    }
    pugi::xml_node scans = doc.child("SCANS");
    if (!scans)
        scans = doc.append_child("SCANS");

    // Escaped as reports write names: pugixml would write a control
    // character as a reference no XML reader accepts.
    const std::string path = XmlByteEscaped(root.PathBytes);
    pugi::xml_node entry = scans.append_child("Root");
    entry.append_attribute("path") = path.c_str();
    entry.append_child("Path").text() = path.c_str();
    // The date is in days since 30 December 1899 in local time, with the time of day as the
    // fraction: noon on 31 December 1899 gives 1.5.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const double date = double(epoch.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
    std::ostringstream dateText;
    // The classic locale writes a '.' decimal point; 15 significant digits keep the fraction of a
    // day to well under a second.
    dateText.imbue(std::locale::classic());
    dateText.precision(15);
    dateText << date;
    entry.append_child("Date").text() = dateText.str().c_str();
    entry.append_child("Version").text() = GetVersionText(1, QString()).toStdString().c_str();
    const TSizeData& d = root.RootFolder->SizeData();
    pugi::xml_node size = entry.append_child("SizeData");
    size.append_attribute("Size") = Number(d.Size).c_str();
    size.append_attribute("Allocated") = Number(d.Allocated).c_str();
    size.append_attribute("Wasted") = Number(d.Wasted).c_str();
    // CDRom counts 2048-byte sectors, and the 64-bit cast keeps the product from overflowing: 3
    // sectors are written as 6144.
    size.append_attribute("CDRom") = Number(int64_t(d.CDRom) * 2048).c_str();
    size.append_attribute("Files") = Number(d.Files).c_str();
    size.append_attribute("Folders") = Number(d.Folders).c_str();
    size.append_attribute("Compression") = Number(d.Compression).c_str();
    entry.append_child("Freespace").text() = Number(root.FreeBytes).c_str();
    if (root.ExcludedObjects > 0)
        entry.append_child("Excludedobjects").text() = Number(root.ExcludedObjects).c_str();
    if (!root.ExcludePatterns.IsEmpty()) {
        pugi::xml_node patterns = entry.append_child("ExcludePatterns");
        for (const QString& p : root.ExcludePatterns.Patterns())
            patterns.append_child("pattern").text() = XmlByteEscaped(p.toStdString()).c_str();
    }

    std::ostringstream out;
    // The whole document is rewritten; an open failure or a short write returns the file's error
    // text.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::unique_ptr<QFileDevice> file = OpenOutputFile(historyFile, false);
    if (!file->isOpen())
        return file->errorString();
    const std::string text = out.str();
    const bool written = file->write(text.data(), qint64(text.size())) == qint64(text.size());
    return FinishOutputFile(*file, !written) ? QString() : file->errorString();
}

} // namespace kelvane
