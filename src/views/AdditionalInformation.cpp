/*
 * Fills a context menu with one check item per column type, showing the column's caption and the
 * entry's value in that column. Each item's check state and tips follow whether the details view
 * shows that column. Choosing an item calls toggle to change its visibility.
 */
#include "AdditionalInformation.h"

#include "app/GlobalOptions.h"
#include "scan/NodeTexts.h"

#include <QAction>
#include <QMenu>

namespace kelvane {

QString AdditionalInformationText(const QString& caption, const QString& value)
{
    // A menu item stays readable: long values (paths, permissions) are cut.
    const QString shown = value.size() > 60 ? value.left(59) + QStringLiteral("...") : value;
    return caption + QStringLiteral(":   ") + shown;
}

void AddAdditionalInformation(QMenu& menu, const TFolderData& entry, const TGlobalOptions& options,
                              const std::function<void(int type, bool visible)>& toggle)
{
    const TNodeTexts texts(options.DisplayFormat());
    for (int type = 0; type < viewtypes::ViewTypeCount; ++type) {
        // "&" in a name or value is text, not a mnemonic.
        QString caption = AdditionalInformationText(options.Columns.Header(type), texts.ColumnText(entry, type, false, false));
        QAction* item = menu.addAction(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
        const bool visible = options.Columns.IsVisible(emDetailsView, type);
        item->setCheckable(true);
        item->setChecked(visible);
        item->setStatusTip(visible ? QObject::tr("Click to deactivate column in Details view.") : QObject::tr("Click to activate column in Details view."));
        item->setToolTip(item->statusTip());
        // The visibility is captured when the menu is built, so choosing the item asks for the
        // opposite state.
        QObject::connect(item, &QAction::triggered, &menu, [toggle, type, visible] { toggle(type, !visible); });
    }
    menu.setToolTipsVisible(true);
}

} // namespace kelvane
