// The office documents module (libkelvane_documents.so): libgsf reads the
// properties, and only the runs that show or export them load it.

// glib headers use "signals" as a name: include them before any Qt header.
#include <gsf/gsf.h>
#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-timestamp.h>
#include <gsf/gsf-utils.h>

#include "DocumentProperties.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <mutex>

namespace kelvane {
namespace {

// Holds one GObject reference and drops it at scope exit, so each early return in
// KelvaneReadDocumentProperties releases what was opened; copying is deleted so no reference is
// dropped twice.
template <typename T>
struct TGObject {
    T* Ptr = nullptr;
    explicit TGObject(T* p) : Ptr(p) {}
    ~TGObject()
    {
        if (Ptr)
            g_object_unref(Ptr);
    }
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;
    explicit operator bool() const { return Ptr != nullptr; }
};

TFileTime FromIso(const QString& text)
{
    // The form with milliseconds is tried first, then plain ISO text without a fraction.
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    return DateTimeToFileTime(t);
}

QString MetaText(GsfDocMetaData* meta, const char* name)
{
    GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
    const GValue* value = prop ? gsf_doc_prop_get_val(prop) : nullptr;
    // A property of any non-string type gives an empty text, the same as a missing one.
    if (value && G_VALUE_HOLDS_STRING(value))
        return QString::fromUtf8(g_value_get_string(value));
    return {};
}

TFileTime MetaTime(GsfDocMetaData* meta, const char* name)
{
    GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
    const GValue* value = prop ? gsf_doc_prop_get_val(prop) : nullptr;
    if (!value || !VAL_IS_GSF_TIMESTAMP(value))
        return 0;
    auto* stamp = static_cast<GsfTimestamp*>(g_value_get_boxed(value));
    // The string from gsf_timestamp_as_string is newly allocated and released by g_free once
    // FromIso has parsed it.
    char* text = stamp ? gsf_timestamp_as_string(stamp) : nullptr;
    const TFileTime result = text ? FromIso(QString::fromUtf8(text)) : 0;
    g_free(text);
    return result;
}

// In OLE2 summary information the author is "dc:creator"; in OpenDocument
// files "dc:creator" is whoever saved last and the author is the initial creator.
void FromMetaData(GsfDocMetaData* meta, const char* authorName, TDocumentProperties& p)
{
    p.Author = MetaText(meta, authorName);
    // For OLE2 files authorName already is GSF_META_NAME_CREATOR, so this second lookup only adds
    // something for OpenDocument files without an initial creator.
    if (p.Author.isEmpty())
        p.Author = MetaText(meta, GSF_META_NAME_CREATOR);
    p.LastSaved = MetaTime(meta, GSF_META_NAME_DATE_MODIFIED);
}

QByteArray ReadAll(GsfInput* input)
{
    const gsf_off_t size = gsf_input_size(input);
    // A part reporting no size or more than 16 MiB gives an empty array, which FromCoreXml reads
    // as a document with no elements.
    if (size <= 0 || size > 16 * 1024 * 1024)
        return {};
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (!gsf_input_read(input, size_t(size), reinterpret_cast<guint8*>(data.data())))
        return {};
    return data;
}

void FromCoreXml(const QByteArray& xml, TDocumentProperties& p)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = reader.name();
        // Only local names are compared, so dc:creator and dcterms:modified match whatever prefix
        // the file binds; the first creator found is kept.
        if (name == QLatin1String("creator") && p.Author.isEmpty())
            p.Author = reader.readElementText();
        else if (name == QLatin1String("modified"))
            p.LastSaved = FromIso(reader.readElementText());
    }
}

} // namespace

} // namespace kelvane

// The module's one entry: the properties of the document at localPath.
extern "C" [[gnu::visibility("default")]] void KelvaneReadDocumentProperties(const char* localPath, kelvane::TDocumentProperties* properties)
{
    using namespace kelvane;
    static std::once_flag initialised;
    // gsf_init runs once per process, even when several workers read documents at the same time.
    std::call_once(initialised, [] { gsf_init(); });

    TDocumentProperties& result = *properties;
    TGObject<GsfInput> input(gsf_input_stdio_new(localPath, nullptr));
    if (!input)
        return;
    // OLE2 compound files are tried first; their summary information stream holds the author and
    // the last save time.
    if (TGObject<GsfInfile> ole(gsf_infile_msole_new(input.Ptr, nullptr)); ole) {
        TGObject<GsfInput> summary(gsf_infile_child_by_name(ole.Ptr, "\005SummaryInformation"));
        if (!summary)
            return;
        TGObject<GsfDocMetaData> meta(gsf_doc_meta_data_new());
        if (GError* error = gsf_doc_meta_data_read_from_msole(meta.Ptr, summary.Ptr))
            g_error_free(error);
        else
            FromMetaData(meta.Ptr, GSF_META_NAME_CREATOR, result);
        // A file that opened as OLE2 is not tried as a zip archive, even when its summary cannot
        // be read.
        return;
    }
    // The OLE2 probe may have moved the read position, so the zip reader starts again from the
    // beginning.
    gsf_input_seek(input.Ptr, 0, G_SEEK_SET);
    TGObject<GsfInfile> zip(gsf_infile_zip_new(input.Ptr, nullptr));
    if (!zip)
        return;
    // Office Open XML keeps its core properties in docProps/core.xml; OpenDocument keeps them in
    // meta.xml, read through the ODF parser of libgsf.
    if (TGObject<GsfInput> core(gsf_infile_child_by_vname(zip.Ptr, "docProps", "core.xml", nullptr)); core) {
        FromCoreXml(ReadAll(core.Ptr), result);
    } else if (TGObject<GsfInput> odf(gsf_infile_child_by_name(zip.Ptr, "meta.xml")); odf) {
        TGObject<GsfDocMetaData> meta(gsf_doc_meta_data_new());
        if (GError* error = gsf_doc_meta_data_read_from_odf(meta.Ptr, odf.Ptr))
            g_error_free(error);
        else
            FromMetaData(meta.Ptr, GSF_META_NAME_INITIAL_CREATOR, result);
    }
}
