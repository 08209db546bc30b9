#pragma once
#include <QString>
#include <functional>

class QMenu;

namespace kelvane {

class TFolderData;
class TGlobalOptions;

// One item of an entry's additional information: the column's caption and
// its value for the entry, a long value cut short.
QString AdditionalInformationText(const QString& caption, const QString& value);

// An entry's additional information below the menu's last item: one check
// item per column type, checked when the details list shows the column;
// choosing one calls toggle with the column's new visibility.
void AddAdditionalInformation(QMenu& menu, const TFolderData& entry, const TGlobalOptions& options,
                              const std::function<void(int type, bool visible)>& toggle);

} // namespace kelvane
