#include "WorkbookReader.h"

#include "lib/platform/InputFile.h"

#include <QHash>
#include <pugixml.hpp>
#include <zip.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace kelvane {

namespace {

// A workbook is a handful of parts; anything larger than this is not one we
// should unpack into memory.
constexpr zip_uint64_t MaximumPartSize = zip_uint64_t(1) << 30;

struct EUnreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The number formats every spreadsheet program knows by number.
QString BuiltInNumberFormat(int id)
{
    static const QHash<int, QString> formats = {
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?" "?/?" "?")}, // split: "??/" would read as a trigraph
        {14, QStringLiteral("mm-dd-yy")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yy h:mm")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mmss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
    };
    return formats.value(id);
}

// Element names without their namespace prefix: writers differ in the
// prefixes they use.
const char* LocalName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node Child(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node child : node.children())
        if (std::strcmp(LocalName(child), name) == 0)
            return child;
    return {};
}

template <typename Visit>
void EachChild(const pugi::xml_node& node, const char* name, Visit visit)
{
    for (pugi::xml_node child : node.children())
        if (std::strcmp(LocalName(child), name) == 0)
            visit(child);
}

// An attribute by its local name ("r:id" is found as "id").
pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_attribute attribute : node.attributes()) {
        const char* full = attribute.name();
        const char* colon = std::strrchr(full, ':');
        if (std::strcmp(colon ? colon + 1 : full, name) == 0)
            return attribute;
    }
    return {};
}

// Texts keep characters XML cannot hold as "_xHHHH_".
QString UnescapedText(const char* utf8)
{
    QString text = QString::fromUtf8(utf8);
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') && text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Every "t" element below node, joined: rich text keeps its runs in several.
QString RichText(const pugi::xml_node& node)
{
    QString text;
    for (pugi::xml_node run : node.children()) {
        if (std::strcmp(LocalName(run), "t") == 0)
            text += UnescapedText(run.text().get());
        else if (std::strcmp(LocalName(run), "r") == 0)
            text += RichText(run);
    }
    return text;
}

class TPackage {
public:
    explicit TPackage(QByteArray bytes)
        : FBytes(std::move(bytes))
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(FBytes.constData(), zip_uint64_t(FBytes.size()), 0, &error);
        if (source)
            FArchive = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!FArchive) {
            const QString reason = QString::fromUtf8(zip_error_strerror(&error));
            if (source)
                zip_source_free(source);
            zip_error_fini(&error);
            throw EUnreadable(QStringLiteral("it is not a workbook (%1)").arg(reason).toStdString());
        }
        zip_error_fini(&error);
    }
    ~TPackage()
    {
        if (FArchive)
            zip_discard(FArchive);
    }
    TPackage(const TPackage&) = delete;
    TPackage& operator=(const TPackage&) = delete;

    bool Has(const QString& part) const { return zip_name_locate(FArchive, part.toUtf8().constData(), 0) >= 0; }

    // The part parsed; a missing part is an empty document when optional.
    pugi::xml_document Xml(const QString& part, bool optional = false) const
    {
        pugi::xml_document document;
        const QByteArray name = part.toUtf8();
        zip_stat_t stat;
        if (zip_stat(FArchive, name.constData(), 0, &stat) != 0) {
            if (optional)
                return document;
            throw EUnreadable(QStringLiteral("the part %1 is missing").arg(part).toStdString());
        }
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > MaximumPartSize)
            throw EUnreadable(QStringLiteral("the part %1 is too large").arg(part).toStdString());
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(FArchive, name.constData(), 0), zip_fclose);
        if (!file)
            throw EUnreadable(QStringLiteral("the part %1 cannot be read").arg(part).toStdString());
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        if (zip_fread(file.get(), content.data(), stat.size) != zip_int64_t(stat.size))
            throw EUnreadable(QStringLiteral("the part %1 cannot be read").arg(part).toStdString());
        const pugi::xml_parse_result parsed = document.load_buffer(content.constData(), size_t(content.size()));
        if (!parsed)
            throw EUnreadable(QStringLiteral("the part %1 is not valid XML (%2)").arg(part, QString::fromUtf8(parsed.description())).toStdString());
        return document;
    }

private:
    QByteArray FBytes;
    zip_t* FArchive = nullptr;
};

// The folder of a part ("xl/" for "xl/workbook.xml").
QString FolderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship's target, relative to the part's folder or absolute.
QString ResolveTarget(const QString& folder, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = (folder + target).split(QLatin1Char('/'));
    QStringList resolved;
    for (const QString& p : parts) {
        if (p == QLatin1String(".."))
            resolved.removeLast();
        else if (p != QLatin1String("."))
            resolved.append(p);
    }
    return resolved.join(QLatin1Char('/'));
}

struct TRelationship {
    QString Target;
    QString Type; // the last word of the type URI: "worksheet", "sharedStrings" ...
};

QHash<QString, TRelationship> Relationships(const TPackage& package, const QString& part)
{
    const QString relsPart = FolderOf(part) + QStringLiteral("_rels/") + part.mid(FolderOf(part).size()) + QStringLiteral(".rels");
    const pugi::xml_document rels = package.Xml(relsPart, true);
    QHash<QString, TRelationship> result;
    EachChild(Child(rels, "Relationships"), "Relationship", [&](const pugi::xml_node& r) {
        const QString type = QString::fromUtf8(r.attribute("Type").value());
        if (QString::fromUtf8(r.attribute("TargetMode").value()) == QLatin1String("External"))
            return;
        result.insert(QString::fromUtf8(r.attribute("Id").value()),
                      {ResolveTarget(FolderOf(part), QString::fromUtf8(r.attribute("Target").value())), type.section(QLatin1Char('/'), -1)});
    });
    return result;
}

struct TCellStyle {
    QString NumberFormat;
    bool Bold = false;
};

std::vector<TCellStyle> CellStyles(const pugi::xml_document& styles)
{
    const pugi::xml_node sheet = Child(styles, "styleSheet");
    QHash<int, QString> custom;
    EachChild(Child(sheet, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
        custom.insert(f.attribute("numFmtId").as_int(), QString::fromUtf8(f.attribute("formatCode").value()));
    });
    std::vector<bool> boldFonts;
    EachChild(Child(sheet, "fonts"), "font", [&](const pugi::xml_node& font) {
        const pugi::xml_node b = Child(font, "b");
        boldFonts.push_back(b && b.attribute("val").as_bool(true));
    });
    std::vector<TCellStyle> result;
    EachChild(Child(sheet, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
        const int id = xf.attribute("numFmtId").as_int();
        const size_t font = xf.attribute("fontId").as_uint();
        result.push_back({custom.contains(id) ? custom.value(id) : BuiltInNumberFormat(id), font < boldFonts.size() && boldFonts[font]});
    });
    return result;
}

std::vector<QString> SharedStrings(const pugi::xml_document& strings)
{
    std::vector<QString> result;
    EachChild(Child(strings, "sst"), "si", [&](const pugi::xml_node& si) { result.push_back(RichText(si)); });
    return result;
}

// A stored width holds the cell padding of the default font (5 pixels, 7
// pixels a digit); the width asked for is without it, else every copy of a
// sheet would widen its columns.
double ColumnWidthInCharacters(double stored)
{
    if (stored <= 1.0)
        return stored;
    return (std::round(stored * 7.0) - 5.0) / 7.0;
}

// "AB12" as column 27 and row 11 (both from 0); false when it is no reference.
bool ParseReference(const char* reference, int* column, int* row)
{
    int c = 0;
    const char* p = reference;
    while (*p >= 'A' && *p <= 'Z') {
        c = c * 26 + (*p - 'A' + 1);
        if (c > 16384)
            return false;
        ++p;
    }
    if (p == reference || *p < '1' || *p > '9')
        return false;
    long r = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > 1048576)
            return false;
    }
    if (*p)
        return false;
    *column = c - 1;
    *row = int(r - 1);
    return true;
}

TWorksheet ReadSheet(const pugi::xml_document& xml, const std::vector<TCellStyle>& styles, const std::vector<QString>& strings)
{
    TWorksheet sheet;
    const pugi::xml_node root = Child(xml, "worksheet");
    EachChild(Child(root, "cols"), "col", [&](const pugi::xml_node& col) {
        if (!col.attribute("width"))
            return;
        const double width = ColumnWidthInCharacters(col.attribute("width").as_double());
        const int first = qMax(1, col.attribute("min").as_int());
        const int last = qMin(16384, col.attribute("max").as_int());
        for (int c = first; c <= last && c - first < 16384; ++c)
            sheet.ColumnWidths[c - 1] = width;
    });
    int nextRow = 0;
    EachChild(Child(root, "sheetData"), "row", [&](const pugi::xml_node& row) {
        int rowIndex = row.attribute("r") ? row.attribute("r").as_int() - 1 : nextRow;
        if (rowIndex < 0 || rowIndex > 1048575)
            throw EUnreadable("a row number is out of range");
        nextRow = rowIndex + 1;
        int nextColumn = 0;
        EachChild(row, "c", [&](const pugi::xml_node& c) {
            TWorkbookCell cell;
            cell.Row = rowIndex;
            cell.Column = nextColumn;
            if (const pugi::xml_attribute r = c.attribute("r"); r && !ParseReference(r.value(), &cell.Column, &cell.Row))
                throw EUnreadable(QStringLiteral("the cell reference \"%1\" is not valid").arg(QString::fromUtf8(r.value())).toStdString());
            nextColumn = cell.Column + 1;
            if (const size_t style = c.attribute("s").as_uint(); style < styles.size()) {
                cell.NumberFormat = styles[style].NumberFormat;
                cell.Bold = styles[style].Bold;
            }
            const std::string type = c.attribute("t").value();
            const pugi::xml_node value = Child(c, "v");
            const pugi::xml_node formula = Child(c, "f");
            if (formula && formula.text().get()[0]) {
                cell.Kind = TWorkbookCell::ckFormula;
                cell.Text = QString::fromUtf8(formula.text().get());
                cell.Number = type.empty() || type == "n" ? value.text().as_double() : 0.0;
            } else if (type == "s") {
                const size_t index = value.text().as_uint(~0u);
                if (index >= strings.size())
                    throw EUnreadable("a cell names a text that is not there");
                cell.Text = strings[index];
            } else if (type == "inlineStr") {
                cell.Text = RichText(Child(c, "is"));
            } else if (type == "str" || type == "e") {
                cell.Text = UnescapedText(value.text().get());
            } else if (type == "b") {
                cell.Kind = TWorkbookCell::ckBoolean;
                cell.Number = value.text().as_int() ? 1 : 0;
            } else if (value) {
                cell.Kind = TWorkbookCell::ckNumber;
                cell.Number = value.text().as_double();
            } else {
                return; // a cell without a value: nothing to keep but its style
            }
            sheet.Cells.push_back(std::move(cell));
        });
    });
    return sheet;
}

std::vector<TWorksheet> ReadPackage(const TPackage& package)
{
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const TRelationship& r : Relationships(package, QString()))
        if (r.Type == QLatin1String("officeDocument"))
            workbookPart = r.Target;
    const pugi::xml_document workbook = package.Xml(workbookPart);
    const QHash<QString, TRelationship> parts = Relationships(package, workbookPart);
    std::vector<TCellStyle> styles;
    std::vector<QString> strings;
    for (const TRelationship& r : parts) {
        if (r.Type == QLatin1String("styles"))
            styles = CellStyles(package.Xml(r.Target));
        else if (r.Type == QLatin1String("sharedStrings"))
            strings = SharedStrings(package.Xml(r.Target));
    }
    std::vector<TWorksheet> sheets;
    EachChild(Child(Child(workbook, "workbook"), "sheets"), "sheet", [&](const pugi::xml_node& s) {
        const QString name = QString::fromUtf8(s.attribute("name").value());
        const auto part = parts.constFind(QString::fromUtf8(Attribute(s, "id").value()));
        if (part == parts.constEnd() || part->Type != QLatin1String("worksheet"))
            throw EUnreadable(QStringLiteral("the sheet \"%1\" is not a worksheet and could not be kept").arg(name).toStdString());
        TWorksheet sheet = ReadSheet(package.Xml(part->Target), styles, strings);
        sheet.Name = name;
        sheets.push_back(std::move(sheet));
    });
    if (sheets.empty())
        throw EUnreadable("it holds no worksheet");
    return sheets;
}

} // namespace

std::optional<std::vector<TWorksheet>> ReadWorkbook(const QString& fileName, QString* error)
{
    QString why;
    const std::unique_ptr<QFile> file = OpenRegularFile(fileName, &why);
    if (!file) {
        *error = why;
        return std::nullopt;
    }
    try {
        const TPackage package(file->readAll());
        return ReadPackage(package);
    } catch (const EUnreadable& e) {
        *error = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        *error = QStringLiteral("it is too large to be read");
    }
    return std::nullopt;
}

} // namespace kelvane
