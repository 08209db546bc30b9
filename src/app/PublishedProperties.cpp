/*
 * Reads and writes the Qt meta-properties of an options object by name and text. PropertyKind
 * sorts each property into a kind; PropertyValueFromText turns text into a variant for that kind;
 * CheckPropertyValue and WriteProperty validate and store it, using ranges and date markers kept
 * as class info. FindProperty resolves a name, optionally prefixed by an owner object and a
 * backslash, and SetPropertyByName chains lookup, parsing and writing, returning an empty text on
 * success or the first error.
 */
#include "PublishedProperties.h"

#include "Collection.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace kelvane {

EPropertyKind PropertyKind(const QMetaProperty& property)
{
    // Flags are tested before enums since a flag property also reports itself as an enum type.
    if (property.isFlagType())
        return EPropertyKind::Set;
    if (property.isEnumType())
        return EPropertyKind::Enum;
    const QMetaType type = property.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        return EPropertyKind::Bool;
    case QMetaType::Int:
    // Unsigned ints share the Integer kind; their negative values are refused in
    // CheckPropertyValue.
    case QMetaType::UInt:
        return EPropertyKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return EPropertyKind::Int64;
    case QMetaType::Double:
        return EPropertyKind::Double;
    case QMetaType::QString:
        return EPropertyKind::Text;
    case QMetaType::QStringList:
        return EPropertyKind::StringList;
    default:
        break;
    }
    // A QObject pointer is a Collection when its class derives from TCollection, otherwise a plain
    // Object; any other type is Unsupported.
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        const QMetaObject* meta = type.metaObject();
        if (meta && meta->inherits(&TCollection::staticMetaObject))
            return EPropertyKind::Collection;
        return EPropertyKind::Object;
    }
    return EPropertyKind::Unsupported;
}

QList<QMetaProperty> PublishedProperties(const QMetaObject* meta)
{
    QList<QMetaProperty> result;
    // Starting at QObject's property count skips objectName but keeps the properties of every
    // class between QObject and meta.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        result.append(meta->property(i));
    return result;
}

std::optional<TPropertyRange> PropertyRange(const QMetaObject* meta, const char* name)
{
    // The range is class info keyed "Range:" plus the exact property name, with a value such as
    // "0..100" giving Min 0 and Max 100. A value that ".." does not split into exactly two parts
    // gives no range; a bound that is not a number reads as 0.
    const int index = meta->indexOfClassInfo(QByteArray("Range:").append(name).constData());
    if (index < 0)
        return std::nullopt;
    const QStringList bounds = QString::fromLatin1(meta->classInfo(index).value()).split(QStringLiteral(".."));
    if (bounds.size() != 2)
        return std::nullopt;
    return TPropertyRange{bounds[0].toDouble(), bounds[1].toDouble()};
}

bool IsDateProperty(const QMetaObject* meta, const char* name)
{
    // A property is a date when class info keyed "Date:" plus its name exists; the value is not
    // read.
    return meta->indexOfClassInfo(QByteArray("Date:").append(name).constData()) >= 0;
}

QString CheckPropertyValue(const QObject* object, const QMetaProperty& property, const QVariant& value)
{
    // A read-only property is refused before the value is looked at.
    if (!property.isWritable())
        return QStringLiteral("Property %1 is read-only").arg(QString::fromLatin1(property.name()));
    const EPropertyKind kind = PropertyKind(property);
    if (kind == EPropertyKind::Integer || kind == EPropertyKind::Int64 || kind == EPropertyKind::Double
        || kind == EPropertyKind::Enum) {
        bool ok = false;
        // Numeric kinds and enums must read as a number; the range comes from the object's own
        // class, so a subclass's class info applies.
        const double number = value.toDouble(&ok);
        if (!ok)
            return QStringLiteral("Invalid value for %1").arg(QString::fromLatin1(property.name()));
        if (auto range = PropertyRange(object->metaObject(), property.name());
            range && (number < range->Min || number > range->Max))
            return QStringLiteral("Value %1 for %2 is out of range (%3 to %4)")
                .arg(value.toString(), QString::fromLatin1(property.name()))
                .arg(range->Min)
                .arg(range->Max);
        if (kind == EPropertyKind::Enum) {
            const QMetaEnum e = property.enumerator();
            // An enum number must name a key; it is truncated first, so 1.7 is checked as 1.
            if (!e.valueToKey(int(number)))
                return QStringLiteral("Value %1 for %2 is out of range").arg(value.toString(), QString::fromLatin1(property.name()));
        }
        if (kind == EPropertyKind::Integer && property.metaType().id() == QMetaType::UInt && number < 0)
            return QStringLiteral("Value %1 for %2 is out of range").arg(value.toString(), QString::fromLatin1(property.name()));
    }
    QVariant converted = value;
    // Other kinds only need the value to convert to the property's type; enums and sets skip this,
    // and a set gets no numeric check at all.
    if (kind != EPropertyKind::Enum && kind != EPropertyKind::Set && !converted.convert(property.metaType()))
        return QStringLiteral("Invalid value for %1").arg(QString::fromLatin1(property.name()));
    return {};
}

QString WriteProperty(QObject* object, const QMetaProperty& property, const QVariant& value)
{
    if (const QString error = CheckPropertyValue(object, property, value); !error.isEmpty())
        return error;
    const EPropertyKind kind = PropertyKind(property);
    QVariant converted = value;
    // The conversion result is not checked again: CheckPropertyValue has already tried the same
    // conversion.
    if (kind != EPropertyKind::Enum && kind != EPropertyKind::Set)
        converted.convert(property.metaType());
    // Enums and sets are written as their integer value.
    if (kind == EPropertyKind::Enum || kind == EPropertyKind::Set)
        converted = QVariant(value.toInt());
    if (!property.write(object, converted))
        return QStringLiteral("Failed to set data for '%1'").arg(QString::fromLatin1(property.name()));
    return {};
}

namespace {

std::optional<bool> BoolFromText(const QString& text)
{
    // Accepts true, 1, yes and false, 0, no after trimming, in any case; anything else gives no
    // value.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no"))
        return false;
    return std::nullopt;
}

std::optional<double> NumberFromText(const QString& text)
{
    bool ok = false;
    // The C-locale form is tried first, then the user's locale, so "1.5" is read everywhere and
    // "1,5" where the comma is the decimal sign.
    double v = text.trimmed().toDouble(&ok);
    if (ok)
        return v;
    v = QLocale().toDouble(text.trimmed(), &ok);
    if (ok)
        return v;
    return std::nullopt;
}

// Day count since 30 December 1899 with the time as fraction.
std::optional<double> DateFromText(const QString& text)
{
    const QLocale locale;
    // Tries the locale's short date-time, then ISO 8601, then a short date alone at midnight.
    QDateTime dt = locale.toDateTime(text, QLocale::ShortFormat);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = locale.toDate(text, QLocale::ShortFormat);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return std::nullopt;
    // The epoch takes the parsed time's spec, so no zone shift enters: 31 December 1899 at noon
    // gives 1.5.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), dt.timeSpec());
    return double(epoch.msecsTo(dt)) / 86400000.0;
}

} // namespace

std::optional<QVariant> PropertyValueFromText(const QMetaObject* meta, const QMetaProperty& property, const QString& text)
{
    switch (PropertyKind(property)) {
    case EPropertyKind::Bool:
        if (auto b = BoolFromText(text))
            return QVariant(*b);
        return std::nullopt;
    case EPropertyKind::Integer:
    case EPropertyKind::Int64: {
        bool ok = false;
        // Integers must be whole numbers in C form: "1.5" or "1,000" gives no value, and ranges
        // are checked later.
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (ok)
            return QVariant(v);
        return std::nullopt;
    }
    case EPropertyKind::Double:
        // A date-marked property tries date text first and falls back to a plain number.
        if (IsDateProperty(meta, property.name()))
            if (auto d = DateFromText(text))
                return QVariant(*d);
        if (auto v = NumberFromText(text))
            return QVariant(*v);
        return std::nullopt;
    case EPropertyKind::Enum:
    case EPropertyKind::Set: {
        bool ok = false;
        // A number is taken as it is; otherwise one key is matched ignoring case, so a set takes a
        // single key, not a combination.
        const int ordinal = text.trimmed().toInt(&ok);
        if (ok)
            return QVariant(ordinal);
        const QMetaEnum e = property.enumerator();
        for (int i = 0; i < e.keyCount(); ++i)
            if (QString::fromLatin1(e.key(i)).compare(text.trimmed(), Qt::CaseInsensitive) == 0)
                return QVariant(e.value(i));
        return std::nullopt;
    }
    case EPropertyKind::Text:
        // Text is stored untrimmed.
        return QVariant(text);
    case EPropertyKind::StringList: {
        QStringList items;
        // Splits on semicolons and commas, trims each part and drops blanks: " a; ,b" gives "a"
        // and "b".
        for (const QString& part : text.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                items.append(part.trimmed());
        return QVariant(items);
    }
    // Object, Collection and Unsupported properties cannot be set from text.
    default:
        return std::nullopt;
    }
}

std::optional<TPropertyTarget> FindProperty(QObject* root, const QString& path)
{
    QObject* object = root;
    QString name = path;
    // Only the first backslash separates owner from property, and the owner is looked up on the
    // root itself.
    const int slash = path.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        const QString ownerName = path.left(slash);
        object = nullptr;
        // The owner is a published Object property read from the root; when that gives no object,
        // a direct child of the root with that object name, ignoring case, is used.
        if (auto owner = FindProperty(root, ownerName); owner && PropertyKind(owner->Property) == EPropertyKind::Object)
            object = owner->Property.read(owner->Object).value<QObject*>();
        // Sub-objects that are not published properties (the export media) are
        // found by their object name.
        for (QObject* child : root->children())
            if (!object && child->objectName().compare(ownerName, Qt::CaseInsensitive) == 0)
                object = child;
        if (!object)
            return std::nullopt;
        name = path.mid(slash + 1);
    }
    // The first published property whose name matches ignoring case wins.
    for (const QMetaProperty& p : PublishedProperties(object->metaObject()))
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) == 0)
            return TPropertyTarget{object, p};
    return std::nullopt;
}

QString SetPropertyByName(QObject* root, const QString& path, const QString& text)
{
    const auto target = FindProperty(root, path);
    // Each stage's failure names its cause: no such property, text that does not parse for the
    // kind, or a value refused by the check or the write.
    if (!target)
        return QStringLiteral("Property %1 does not exist").arg(path);
    const auto value = PropertyValueFromText(target->Object->metaObject(), target->Property, text);
    if (!value)
        return QStringLiteral("Invalid value \"%1\" for %2").arg(text, QString::fromLatin1(target->Property.name()));
    return WriteProperty(target->Object, target->Property, *value);
}

} // namespace kelvane
