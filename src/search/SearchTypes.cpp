/*
 * Gives the result lists and pages of the file search their display names. The page numbers follow
 * the list values, with the duplicates page last.
 */
#include "search/SearchTypes.h"

namespace kelvane {

QString SearchListName(TSearchList list) {
  switch (list) {
    case TSearchList::Biggest: return QStringLiteral("Biggest");
    case TSearchList::Oldest: return QStringLiteral("Oldest");
    case TSearchList::Temporary: return QStringLiteral("Temporary");
    case TSearchList::Internet: return QStringLiteral("Internet");
  }
  // Reached only for a value outside the four named lists, and gives an empty name.
  return {};
}

QString SearchPageCaption(int page)
{
    switch (page) {
    case 0: return QStringLiteral("Biggest Files");
    case 1: return QStringLiteral("Oldest Files");
    case 2: return QStringLiteral("Temporary Files");
    case 3: return QStringLiteral("Internet Files");
    case DuplicatesPage: return QStringLiteral("Duplicate Files");
    // Any page number other than 0 to 3 and DuplicatesPage gives an empty caption.
    default: return {};
    }
}

} // namespace kelvane
