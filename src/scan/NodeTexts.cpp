/*
 * Turns one node's data into the strings that are shown for it. ColumnText maps a column type to
 * text in one of three ways: it reads counters and dates, it reuses owner and permission texts
 * cached on the node, or it asks the platform helpers about the node's full path. With padded,
 * numbers get leading blanks, measured by a width function shared by the whole process. Hint calls
 * ColumnText for each column that applies to the node's kind, and IsEmphasized decides bold
 * display from the format's bold factor.
 */
#include "NodeTexts.h"

#include "FolderData.h"
#include "Root.h"
#include "lib/platform/AttributeLetters.h"
#include "lib/platform/DocumentProperties.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/FileTime.h"
#include "lib/platform/OwnerNames.h"
#include "lib/platform/Paths.h"
#include "lib/platform/Permissions.h"
#include "lib/platform/VersionResource.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>

namespace kelvane {

using namespace viewtypes;

namespace {

// A function-local static, so the measure exists before its first use; it is shared by every
// TNodeTexts and starts empty.
std::function<int(const QString&)>& TextWidthMeasure()
{
    static std::function<int(const QString&)> measure;
    return measure;
}

} // namespace

// Replaces the shared measure. An empty function makes ColumnText assume every text is 100 wide.
void SetTextWidthMeasure(std::function<int(const QString&)> measure)
{
    TextWidthMeasure() = std::move(measure);
}

QString TNodeTexts::ColumnText(const TFolderData& node, int viewType, bool plain, bool padded) const
{
    // An out-of-range type throws instead of falling into the byte-column default branch.
    if (viewType < 0 || viewType >= ViewTypeCount)
        throw EKelvaneError(QStringLiteral("Unknown column type"));
    const bool withTime = FFormat.ShowDateAndTime;
    const TUnitType unit = FFormat.Unit;
    const int decimals = FFormat.Decimals;
    QString text;
    switch (viewType) {
    case vt_Name:
        text = node.NameText();
        break;
    case vt_fullpath: {
        const QString path = node.GetFullPath();
        // A files item is shown as a wildcard pattern inside its path. A drive root keeps its
        // trailing delimiter; other folders lose it.
        if (node.IsFilesItem())
            text = IncludeTrailingPathDelimiter(path) + QStringLiteral("*.*");
        else
            text = IsDriveRoot(path) ? path : ExcludeTrailingPathDelimiter(path);
        break;
    }
    case vt_percent: {
        // The percent is relative to the parent's size, or to the node itself when it has no
        // parent. While that reference is still scanning, the cell stays empty, because its total
        // is not final yet.
        const TFolderData* reference = node.Parent ? node.Parent : &node;
        if (!reference->IsScanning())
            text = node.ShownCounters().GetText(vt_percent, None, decimals, plain, reference->SizeData().Size);
        break;
    }
    case vt_files:
    case vt_Folders:
        text = node.ShownCounters().GetText(viewType, None, decimals, plain);
        break;
    case vt_LastChange:
        text = FormatFileTime(node.LastChangeDate, withTime);
        break;
    case vt_LastAccess:
        text = FormatFileTime(node.LastAccessDate, withTime);
        break;
    case vt_creationdate:
        text = FormatFileTime(node.CreationDate, withTime);
        break;
    case vt_CompressionRate:
        text = FormatNumber(node.ShownCounters().GetValue(vt_CompressionRate, None).first * 100.0, decimals) + QStringLiteral(" %");
        break;
    case vt_Owner:
    {
        // An owner text is cached on the node when it has display texts. An empty cached text
        // counts as not looked up, so an owner that resolves to empty is looked up again on each
        // call.
        TNodeDisplayTexts* known = node.DisplayTexts();
        if (known && !known->OwnerText.isEmpty()) {
            text = known->OwnerText;
            break;
        }
        text = GetOwnerText(ExcludeTrailingPathDelimiter(node.GetFullPath()));
        if (known)
            known->OwnerText = text;
        break;
    }
    case vt_CurrentDate: {
        const QDateTime now = QDateTime::currentDateTime();
        text = QLocale().toString(now.date(), QLocale::ShortFormat);
        if (withTime)
            text += QLatin1Char(' ') + QLocale().toString(now.time(), QLocale::ShortFormat);
        break;
    }
    case vt_Attributes:
        text = GetAttributeLetters(node.Attributes);
        break;
    case vt_filetype:
        text = QMimeDatabase().mimeTypeForFile(ExcludeTrailingPathDelimiter(node.GetFullPath())).comment();
        break;
    case vt_dirlevel:
        text = QString::number(node.Level());
        break;
    case vt_path_without_name:
        text = ExtractFilePath(ExcludeTrailingPathDelimiter(node.GetFullPath()));
        break;
    case vt_permissions:
    {
        TNodeDisplayTexts* known = node.DisplayTexts();
        if (known && !known->PermissionsText.isEmpty()) {
            text = known->PermissionsText;
            break;
        }
        QString error;
        const auto permissions = GetPermissionsText(ExcludeTrailingPathDelimiter(node.GetFullPath()), QStringLiteral("   "), &error);
        // A failed lookup returns at once with the error on a single line, so it is neither cached
        // nor padded.
        if (!permissions)
            return QStringLiteral("Error: ") + error.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = *permissions;
        if (known)
            known->PermissionsText = text;
        break;
    }
    case vt_version:
        text = GetVersionText(2, ExcludeTrailingPathDelimiter(node.GetFullPath()));
        break;
    case vt_TitleOfScan:
        text = node.Root ? node.Root->GetTitle() : QString();
        break;
    case vt_OfficeAuthor:
        text = GetDocumentAuthor(ExcludeTrailingPathDelimiter(node.GetFullPath()));
        break;
    case vt_OfficeLastSaveDate:
        text = FormatFileTime(GetDocumentLastSaved(ExcludeTrailingPathDelimiter(node.GetFullPath())), withTime);
        break;
    default: // the byte columns
        // Plain output gives a whole byte count with no unit; otherwise the counter formats the
        // value in the format's unit and decimals.
        if (plain)
            text = QString::number(node.ShownCounters().GetValue(viewType, Byte).first, 'f', 0);
        else
            text = node.ShownCounters().GetText(viewType, unit, decimals, false);
        break;
    }
    if (!padded)
        return text;
    // Blanks in front line the numbers up in the tree, two blanks after.
    static const int suffixWidths[] = {8, 6, 4, 2, 2, 5, 5};
    // k is the target width in blanks. A byte column with 1 decimal and unit index 2 gets 2*1+16+4
    // = 22. Text columns keep k at 0, so they get no leading blanks but still get the two trailing
    // ones.
    int k = 0;
    if (viewType == vt_percent || viewType == vt_CompressionRate)
        k = 2 * decimals + 13;
    else if (viewType == vt_files || viewType == vt_Folders)
        k = 15;
    else if (IsByteColumn(viewType))
        k = 2 * decimals + 16 + suffixWidths[qBound(0, int(unit), 6)];
    // The blank count is rounded down to whole blank widths, each at least 3. With w = 6, k = 22
    // and a text 60 wide, (132 - 60) / 6 = 12 blanks go in front.
    const int w = qMax(3, FFormat.SpaceWidth);
    const int width = TextWidthMeasure() ? TextWidthMeasure()(text) : 100;
    const int blanks = qMax(0, (w * k - width) / w);
    return QString(blanks, QLatin1Char(' ')) + text + QStringLiteral("  ");
}

QString TNodeTexts::Hint(const TFolderData& node) const
{
    QStringList lines;
    // Each caption gets a colon and is padded to 29 characters, so the values line up.
    auto label = [](QString caption) {
        caption += QLatin1Char(':');
        return caption.leftJustified(29, QLatin1Char(' '));
    };
    if (node.Error != 0)
        lines << QStringLiteral(" ERROR: ") + GetErrorText(node.Error);
    if (node.IsLink())
        lines << QLatin1Char(' ') + label(QStringLiteral("LINK TARGET")) + GetReparseTarget(node.GetFullPath());
    for (int column = 0; column < ViewTypeCount; ++column) {
        // Folders and files items skip the file-only columns; plain files skip the folder count.
        if (node.IsFolder() || node.IsFilesItem()) {
            if (column == vt_filetype || column == vt_path_without_name || column == vt_version || column == vt_TitleOfScan
                || column == vt_OfficeAuthor || column == vt_OfficeLastSaveDate)
                continue;
        } else if (column == vt_Folders) {
            continue;
        }
        // Values come unpadded and formatted, so one hint may run owner, permission, version and
        // document lookups for the node.
        lines << QLatin1Char(' ') + label(DefaultColumnCaption(column)) + ColumnText(node, column, false, false);
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool TNodeTexts::IsEmphasized(const TFolderData& node) const
{
    const TRoot* root = node.Root;
    // Nothing is bold without a root, in a comparison, or while the root is scanning.
    if (!root || root->IsCompared || root->IsScanning())
        return false;
    int viewType = FFormat.ViewType;
    if (viewType == vt_files)
        return false;
    // Only size-like columns are compared; any other view type except files falls back to size.
    if (viewType != vt_size && viewType != vt_alloc && viewType != vt_CDSize)
        viewType = vt_size;
    const double mb = node.GetValue(viewType, Mega).first;
    const int factor = FFormat.BoldFactor;
    // With BoldInMegabytes the factor is an absolute limit in MB. Otherwise it is a percentage of
    // the root's size: factor 10 on a 2000 MB root marks nodes over 200 MB.
    if (FFormat.BoldInMegabytes)
        return mb > factor;
    const double rootMb = ConvertToUnit(Mega, double(root->RootFolder->SizeData().Size));
    return mb > rootMb * factor / 100.0;
}

} // namespace kelvane
