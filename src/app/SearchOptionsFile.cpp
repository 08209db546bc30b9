/*
 * Saves search criteria as an XML document and loads them back. Saving writes every published
 * property of the options under a GlobalOptions root through TXmlPersistence. Loading parses the
 * file and reads into a copy seeded from the current options. The copy is written back only when
 * no value was refused.
 */
#include "SearchOptionsFile.h"

#include "PublishedProperties.h"
#include "XmlPersistence.h"
#include "lib/BraskFileStream.h"
#include "lib/platform/ErrorCodes.h"
#include "search/FileSearchOptions.h"

#include <QFile>
#include <QFileInfo>
#include <sstream>

namespace kelvane {

namespace {

void CopyProperties(const QObject& from, QObject& to)
{
    // Copies each published property by reading it from one object and writing it into the other,
    // so both must have the same property set.
    for (const QMetaProperty& p : PublishedProperties(from.metaObject()))
        p.write(&to, p.read(&from));
}

} // namespace

QString SaveSearchOptionsToFile(const TFileSearchOptions& options, const QString& fileName)
{
    pugi::xml_document document;
    TXmlPersistence::WriteProperties(document.append_child("GlobalOptions"), &options);
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string bytes = text.str();
    // A nonzero code is an error, which GetErrorText turns into text.
    if (const int32_t error = WriteTextToFile(fileName, QByteArray(bytes.data(), qsizetype(bytes.size())), false))
        return QStringLiteral("An error occurred while writing to the file: \"%1\": %2").arg(fileName, GetErrorText(error));
    return {};
}

QString LoadSearchOptionsFromFile(TFileSearchOptions& options, const QString& fileName)
{
    const QString notLoaded = QStringLiteral("Could not load search options from file \"%1\".\n").arg(fileName);
    const QFileInfo info(fileName);
    // A missing path or a folder gets a fixed message instead of an open error.
    if (!info.exists() || info.isDir())
        return notLoaded + QStringLiteral("File not found");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return notLoaded + file.errorString();
    const QByteArray data = file.readAll();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(data.constData(), size_t(data.size()));
    const pugi::xml_node root = document.child("GlobalOptions");
    // The parse result is checked first, because a failed parse leaves no root and its description
    // says more.
    if (!parsed)
        return notLoaded + QString::fromUtf8(parsed.description());
    if (!root)
        return notLoaded + QStringLiteral("No GlobalOptions element");
    // Read into a copy first: a refused value leaves every criterion as it was.
    TFileSearchOptions read;
    // Seeding the copy with the current values keeps the criteria the file does not hold.
    CopyProperties(options, read);
    QStringList errors;
    TXmlPersistence::ReadProperties(root, &read, &errors);
    if (!errors.isEmpty())
        return notLoaded + errors.join(QLatin1Char('\n'));
    // Reached only when every value was accepted, so the options change all at once or not at all.
    CopyProperties(read, options);
    return {};
}

} // namespace kelvane
