/*
 * Keeps the program's global options in one of two stores: an XML file held in memory as a pugi
 * document, or QSettings under the organization and application names. The file constructor sets
 * FXmlFile, and it sets FXmlMode only when the file opens and parses. Load and Save then move this
 * object's properties through the matching persistence class. Options changed by SetOptionByName
 * record their earlier values in FRunOnly, which only the settings branch of Save passes on.
 * Errors from opening, parsing and loading collect in FLoadErrors until TakeLoadErrors empties it.
 */
#include "BraskGlobalOptions.h"

#include "lib/ApplicationInfo.h"
#include "PublishedProperties.h"
#include "SettingsPersistence.h"
#include "XmlPersistence.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <sstream>

namespace kelvane {

TBraskGlobalOptions::TBraskGlobalOptions(QObject* parent)
    : QObject(parent)
{
    // This object name is used as the group name when the object itself goes through LoadObject or
    // SaveObject.
    setObjectName(QStringLiteral("GlobalOptions"));
}

TBraskGlobalOptions::TBraskGlobalOptions(const QString& folder, const QString& fileName, bool load, QObject* parent)
    : TBraskGlobalOptions(parent)
{
    // An empty folder means the writable generic data location plus organization and application
    // subfolders. The folder is created even when load is false.
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + OrganizationName()
            + QLatin1Char('/') + ApplicationTitle();
    QDir().mkpath(dir);
    FXmlFile = QDir(dir).filePath(fileName);
    // Without loading, FXmlMode stays false, but FXmlFile is set, so Save still writes XML.
    if (!load)
        return;
    QFile file(FXmlFile);
    if (!file.open(QIODevice::ReadOnly)) {
        FLoadErrors.append(QStringLiteral("An error occurred while opening the file: %1\": %2").arg(FXmlFile, file.errorString()));
        return;
    }
    const QByteArray data = file.readAll();
    const pugi::xml_parse_result result = FDocument.load_buffer(data.constData(), size_t(data.size()));
    // On a parse error the document is reset, so a later Save starts from an empty document;
    // FXmlMode stays false.
    if (!result) {
        FLoadErrors.append(QStringLiteral("An error occurred while parsing the XML file: %1").arg(QString::fromUtf8(result.description())));
        FDocument.reset();
        return;
    }
    FXmlMode = true;
}

TBraskGlobalOptions::~TBraskGlobalOptions() = default;

QSettings& TBraskGlobalOptions::Settings()
{
    // The QSettings object is created on first use, so a purely XML-backed instance opens it only
    // through LoadObject or SaveObject.
    if (!FSettings)
        FSettings = std::make_unique<QSettings>(OrganizationName(), ApplicationTitle());
    return *FSettings;
}

void TBraskGlobalOptions::Load()
{
    if (FXmlMode) {
        // In XML mode, properties are read only from the GlobalOptions child of the document.
        TXmlPersistence::ReadProperties(FDocument.child("GlobalOptions"), this, &FLoadErrors);
        return;
    }
    TSettingsPersistence persistence(Settings());
    persistence.LoadObject(this, QString());
    FLoadErrors.append(persistence.Errors);
}

void TBraskGlobalOptions::Save()
{
    // XML is written whenever a file path is set, even if loading failed or was not asked for.
    // Only an instance from the parent-only constructor saves to QSettings, and only that branch
    // uses FRunOnly.
    if (FXmlMode || !FXmlFile.isEmpty()) {
        pugi::xml_node root = FDocument.child("GlobalOptions");
        if (!root)
            root = FDocument.append_child("GlobalOptions");
        TXmlPersistence::WriteProperties(root, this);
        SaveXmlDocument();
        return;
    }
    TSettingsPersistence persistence(Settings());
    persistence.SetRunOnlyValues(&FRunOnly);
    persistence.SaveObject(this, QString());
    Settings().sync();
}

bool TBraskGlobalOptions::SaveXmlDocument()
{
    std::ostringstream out;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    FDocument.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    QSaveFile file(FXmlFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = out.str();
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}

void TBraskGlobalOptions::LoadObject(QObject* object, const QString& key)
{
    // The group is key/objectName, or the object name alone; for example, key "Forms" and object
    // "Search" give "Forms/Search". LoadObject and SaveObject always use QSettings, even in XML
    // mode.
    const QString group = key.isEmpty() ? object->objectName() : key + QLatin1Char('/') + object->objectName();
    TSettingsPersistence persistence(Settings());
    persistence.LoadObject(object, group);
    FLoadErrors.append(persistence.Errors);
}

void TBraskGlobalOptions::SaveObject(const QObject* object, const QString& key)
{
    const QString group = key.isEmpty() ? object->objectName() : key + QLatin1Char('/') + object->objectName();
    TSettingsPersistence persistence(Settings());
    persistence.SaveObject(object, group);
    Settings().sync();
}

void TBraskGlobalOptions::RememberRunOnlyValue(const QString& key, const QVariant& original)
{
    // Only the first original is kept, so after several changes the recorded value is the one the
    // option had before any of them.
    if (!FRunOnly.contains(key))
        FRunOnly.insert(key, original);
}

std::optional<std::pair<TPropertyTarget, QVariant>> TBraskGlobalOptions::ResolveOption(const QString& name, const QString& value,
                                                                                       QString* error) const
{
    // The name may resolve to a property of another object, which is returned as target.Object.
    // const_cast is needed because the lookup takes a non-const pointer; nothing is written here.
    const auto target = FindProperty(const_cast<TBraskGlobalOptions*>(this), name);
    if (!target) {
        *error = QStringLiteral("Property %1 does not exist").arg(name);
        return std::nullopt;
    }
    // The text is converted by the property's type; a value that does not convert fills *error, so
    // error must point somewhere on every call.
    auto converted = PropertyValueFromText(target->Object->metaObject(), target->Property, value);
    if (!converted) {
        *error = QStringLiteral("Invalid value \"%1\" for %2").arg(value, QString::fromLatin1(target->Property.name()));
        return std::nullopt;
    }
    return std::pair{*target, std::move(*converted)};
}

QString TBraskGlobalOptions::SetOptionByName(const QString& name, const QString& value)
{
    QString error;
    const auto resolved = ResolveOption(name, value, &error);
    if (!resolved)
        return error;
    const auto& [target, converted] = *resolved;
    QString key = QString::fromLatin1(target.Property.name());
    // The key is the bare property name for this object's own properties, or objectName\name for
    // another object's; for example, object "Scan" with property "Depth" gives "Scan\Depth".
    if (target.Object != this)
        key = target.Object->objectName() + QLatin1Char('\\') + key;
    // The old value is read before the write, and it is recorded only when the write reports no
    // error.
    const QVariant original = target.Property.read(target.Object);
    error = WriteProperty(target.Object, target.Property, converted);
    if (error.isEmpty())
        RememberRunOnlyValue(key, original);
    return error;
}

QString TBraskGlobalOptions::CheckOptionByName(const QString& name, const QString& value) const
{
    QString error;
    const auto resolved = ResolveOption(name, value, &error);
    // The same resolution as SetOptionByName, but the value is only checked, never written.
    return resolved ? CheckPropertyValue(resolved->first.Object, resolved->first.Property, resolved->second) : error;
}

QStringList TBraskGlobalOptions::TakeLoadErrors()
{
    // Returns the collected errors and leaves the list empty, so each error is handed out once.
    return std::exchange(FLoadErrors, {});
}

} // namespace kelvane
