/*
 * Keeps the file search controls' values in the settings and turns them into search criteria. Load
 * and Save move the published properties of this object and of its temporary-pattern collection
 * through the settings. UseOnlyTempPatterns narrows the checked patterns for a command-line
 * filter. SearchOptions combines these values with the global search settings into a new
 * TFileSearchOptions that the caller owns.
 */
#include "SearchFormValues.h"

#include "BraskGlobalOptions.h"
#include "search/FileSearchOptions.h"
#include "search/GlobalSearchOptions.h"

namespace kelvane {

void TTempPatternRows::Add(const QString& pattern, bool checked)
{
    // AddItem creates its item through CreateItem, which makes a TTempPatternRow, so the cast
    // holds.
    auto* row = static_cast<TTempPatternRow*>(AddItem());
    row->Pattern = pattern;
    row->Checked = checked;
}

TSearchFormValues::TSearchFormValues(QObject* parent)
    : QObject(parent)
{
    // The object names serve as the settings group names that Load and Save use.
    setObjectName(QStringLiteral("FileSearch"));
    TempPatterns.setObjectName(QStringLiteral("TempPatternsList"));
}

QStringList TSearchFormValues::Load(TBraskGlobalOptions& settings)
{
    settings.LoadObject(this, {});
    // The list is cleared first, so loaded rows replace the current ones rather than being
    // appended. If none load, the defaults are added, all checked.
    TempPatterns.Clear();
    settings.LoadObject(&TempPatterns, {});
    if (TempPatterns.Count() == 0)
        for (const QString& pattern : DefaultTempPatterns())
            TempPatterns.Add(pattern, true);
    return settings.TakeLoadErrors();
}

void TSearchFormValues::Save(TBraskGlobalOptions& settings)
{
    settings.SaveObject(this, {});
    // The whole group is removed before saving, so rows deleted since the last save do not linger.
    settings.Settings().remove(TempPatterns.objectName());
    settings.SaveObject(&TempPatterns, {});
}

void TSearchFormValues::UseOnlyTempPatterns(const QStringList& patterns)
{
    // Every row is unchecked first. Each pattern then checks the first row that begins with it,
    // ignoring case, so "*.tm" checks "*.TMP". A pattern no row begins with is added uppercased.
    for (int i = 0; i < TempPatterns.Count(); ++i)
        TempPatterns.Row(i)->Checked = false;
    for (const QString& pattern : patterns) {
        bool listed = false;
        for (int i = 0; i < TempPatterns.Count() && !listed; ++i)
            if (TempPatterns.Row(i)->Pattern.startsWith(pattern, Qt::CaseInsensitive)) {
                TempPatterns.Row(i)->Checked = true;
                listed = true;
            }
        if (!listed)
            TempPatterns.Add(pattern.toUpper(), true);
    }
    Temporary = true;
}

std::unique_ptr<TFileSearchOptions> TSearchFormValues::SearchOptions(const TGlobalSearchOptions& global) const
{
    auto o = std::make_unique<TFileSearchOptions>();
    o->BiggestActive = Biggest;
    // MinSize 5 with MinSizeKbMb 1 gives 5*1024*1024 = 5242880 bytes, and with 0 it gives 5120.
    // Widening to qint64 before multiplying keeps 99999 MB from overflowing int.
    o->BiggestMinSize = qint64(MinSize) * 1024 * (MinSizeKbMb == 1 ? 1024 : 1);
    o->BiggestUseCompressedSize = global.UseCompressedFileSize;
    o->OldestActive = Oldest;
    o->OldestDateToCheck = TFileSearchOptions::TDateType(OldestType);
    o->OldestFoldersOnly = FoldersOnly;
    o->OldestDate = global.OldestSearchDate;
    o->TempActive = Temporary;
    QStringList checked;
    for (int i = 0; i < TempPatterns.Count(); ++i)
        if (TempPatterns.Row(i)->Checked)
            checked.append(TempPatterns.Row(i)->Pattern);
    o->TempPatternList.SetPatternArray(checked);
    o->TempByAttribute = TempAttributeCheckbox;
    o->TempInvalidAccounts = InvalidAccount;
    o->TempObsoleteLinks = ObsoleteLinks;
    o->TempRecentDocuments = true;
    o->InternetActive = Internet;
    o->InternetIncludeCookies = IncludeCookies;
    o->DuplicatesActive = Duplicates;
    // Converts kilobytes to bytes. The declared maximum of 2097151 gives 2147482624, which stays
    // below 2^31.
    o->DuplicatesMinSize = DuplicatesMinSize * 1024;
    o->DuplicatesUseExcludeFilter = DuplicatesUseExcludeFilter;
    o->DuplicatesCompareType = DuplicatesCompareType;
    // An empty global exclude list means the default exclude patterns.
    o->ExcludePatternList.SetPatternArray(global.ExcludePatterns.isEmpty() ? DefaultExcludePatterns() : global.ExcludePatterns);
    o->ExcludeChangedPastHours = HoursSpin;
    return o;
}

} // namespace kelvane
