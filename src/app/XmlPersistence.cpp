/*
 * Writes the stored published properties of a QObject into a pugixml element and reads them back
 * into an object, recursing into child objects and collection items. Each written element gets a
 * Type attribute with the class name stripped of its namespace. Collection items go under children
 * named CollectionItem0, CollectionItem1 and so on, and string lists under String0, String1 and so
 * on. Writing reuses child elements that already exist, so the same tree can be written again in
 * place. Reading skips properties the element lacks, and reports conversion and write failures as
 * text when an error list is given.
 */
#include "XmlPersistence.h"

#include "Collection.h"
#include "PublishedProperties.h"
#include "SettingsPersistence.h"

#include <string>
#include <string_view>

namespace kelvane {
namespace {

// Returns the first child with this name and appends one only when there is none, so writing twice
// updates nodes instead of duplicating them.
pugi::xml_node Child(pugi::xml_node parent, const QString& name)
{
    const QByteArray n = name.toUtf8();
    pugi::xml_node child = parent.child(n.constData());
    return child ? child : parent.append_child(n.constData());
}

void SetText(pugi::xml_node node, const QString& text)
{
    node.text().set(text.toUtf8().constData());
}

QString Text(pugi::xml_node node)
{
    return QString::fromUtf8(node.child_value());
}

// Every child whose name starts with "String" is removed first, so a shorter list leaves nothing
// behind: writing two items over three leaves only String0 and String1.
void WriteStringList(pugi::xml_node element, const QStringList& list)
{
    while (pugi::xml_node old = element.find_child([](pugi::xml_node n) { return QByteArray(n.name()).startsWith("String"); }))
        element.remove_child(old);
    for (int i = 0; i < list.size(); ++i)
        SetText(element.append_child(QByteArray("String").append(QByteArray::number(i)).constData()), list[i]);
}

// Reads indices in order up to the first missing one, so String0 and String2 without String1 give
// a one-item list.
QStringList ReadStringList(pugi::xml_node element)
{
    QStringList result;
    for (int i = 0;; ++i) {
        pugi::xml_node item = element.child(QByteArray("String").append(QByteArray::number(i)).constData());
        if (!item)
            break;
        result.append(Text(item));
    }
    return result;
}

} // namespace

void TXmlPersistence::WriteProperties(pugi::xml_node element, const QObject* object)
{
    pugi::xml_attribute type = element.attribute("Type");
    if (!type)
        type = element.append_attribute("Type");
    // The class name as it was written before classes had a namespace.
    const std::string_view className = object->metaObject()->className();
    // For "kelvane::TFoo" rfind returns 7 and substr(9) gives "TFoo"; a name without "::" is
    // written unchanged.
    const size_t qualifier = className.rfind("::");
    type.set_value(std::string(qualifier == std::string_view::npos ? className : className.substr(qualifier + 2)).c_str());

    // Collection items are written before the object's own properties, each into its own
    // CollectionItemN child, recursively with their own Type.
    if (auto collection = qobject_cast<const TCollection*>(object))
        for (int i = 0; i < collection->Count(); ++i)
            WriteProperties(Child(element, QStringLiteral("CollectionItem%1").arg(i)), collection->Item(i));

    for (const QMetaProperty& p : PublishedProperties(object->metaObject())) {
        if (!p.isStored())
            continue;
        const QString name = QString::fromLatin1(p.name());
        const QVariant value = p.read(object);
        switch (PropertyKind(p)) {
        case EPropertyKind::StringList: {
            pugi::xml_node list = Child(element, name);
            // The list node gets its Type attribute only once; an existing one is left as it is.
            if (!list.attribute("Type"))
                list.append_attribute("Type").set_value("TStringList");
            WriteStringList(list, value.toStringList());
            break;
        }
        case EPropertyKind::Object:
        case EPropertyKind::Collection:
            if (const QObject* child = value.value<QObject*>())
                WriteProperties(Child(element, name), child);
            break;
        case EPropertyKind::Unsupported:
            break;
        // Every other kind is written as the text PropertyValueToText gives for it.
        default:
            SetText(Child(element, name), PropertyValueToText(value, true));
        }
    }
}

void TXmlPersistence::ReadProperties(pugi::xml_node element, QObject* object, QStringList* errors)
{
    if (auto collection = qobject_cast<TCollection*>(object)) {
        for (int i = 0;; ++i) {
            pugi::xml_node itemNode = element.child(QStringLiteral("CollectionItem%1").arg(i).toUtf8().constData());
            if (!itemNode)
                break;
            QString className = QString::fromUtf8(itemNode.attribute("Type").value());
            if (className == QLatin1String("noClassname"))
                className.clear();
            // Items the collection already has are filled in place; later indices are created
            // through AddItem from the Type attribute, with "noClassname" passed as an empty name.
            // A null item is skipped and the loop goes on to the next index.
            QObject* item = i < collection->Count() ? collection->Item(i) : collection->AddItem(className);
            if (item)
                ReadProperties(itemNode, item, errors);
        }
    }
    for (const QMetaProperty& p : PublishedProperties(object->metaObject())) {
        if (!p.isStored())
            continue;
        const QString name = QString::fromLatin1(p.name());
        pugi::xml_node node = element.child(name.toUtf8().constData());
        if (!node)
            continue;
        switch (PropertyKind(p)) {
        case EPropertyKind::StringList:
            p.write(object, ReadStringList(node));
            break;
        case EPropertyKind::Object:
        case EPropertyKind::Collection:
            // Object properties are read into the object the property already holds; nothing is
            // created, so a null child skips the node.
            if (QObject* child = p.read(object).value<QObject*>())
                ReadProperties(node, child, errors);
            break;
        case EPropertyKind::Unsupported:
            break;
        default: {
            // Read-only properties are skipped without an error.
            if (!p.isWritable())
                break;
            const QString text = Text(node);
            const auto value = PropertyValueFromText(object->metaObject(), p, text);
            // An empty string means the value was written; otherwise the text of WriteProperty or
            // the invalid-value message is collected.
            const QString error = value ? WriteProperty(object, p, *value)
                                        : QStringLiteral("Invalid value \"%1\" for %2").arg(text, name);
            if (!error.isEmpty() && errors)
                errors->append(error);
        }
        }
    }
}

} // namespace kelvane
