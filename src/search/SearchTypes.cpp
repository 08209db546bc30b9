#include "search/SearchTypes.h"

namespace kelvane {

QString SearchListName(TSearchList list) {
  switch (list) {
    case TSearchList::Biggest: return QStringLiteral("Biggest");
    case TSearchList::Oldest: return QStringLiteral("Oldest");
    case TSearchList::Temporary: return QStringLiteral("Temporary");
    case TSearchList::Internet: return QStringLiteral("Internet");
  }
  return {};
}

} // namespace kelvane
