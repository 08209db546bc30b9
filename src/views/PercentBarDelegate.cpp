/*
 * Paints a list cell as a framed bar filled in proportion to the model's share, with the cell's
 * display text centred over it; cells with no share are painted the standard way.
 */
#include "PercentBarDelegate.h"

#include "BgrColor.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace kelvane {

void TPercentBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant share = index.data(ShareRole);
    if (!share.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    // The frame sits one pixel inside the cell on each side, so the selection fill shows around
    // it.
    const QRect frame = option.rect.adjusted(1, 1, -2, -2);
    painter->setPen(BgrColor(0xB0B0B0));
    painter->setBrush(BgrColor(0xE6E6E6));
    painter->drawRect(frame);
    const QRect inner = frame.adjusted(1, 1, 0, 0);
    // The share is clamped to 0..1 before scaling. With an inner width of 80, a share of 0.25
    // fills 20 pixels and a share of 1.4 fills all 80.
    const int filled = int(std::lround(inner.width() * std::clamp(share.toDouble(), 0.0, 1.0)));
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    // A colour from the model replaces the light-to-dark red gradient.
    if (const QVariant colour = index.data(BarColorRole); colour.isValid()) {
        painter->fillRect(bar, colour.value<QColor>());
    } else {
        QLinearGradient gradient(inner.topLeft(), inner.topRight());
        gradient.setColorAt(0, BgrColor(0xFFC0C0));
        gradient.setColorAt(1, BgrColor(0xFF7070));
        painter->fillRect(bar, gradient);
    }
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(inner, Qt::AlignCenter, index.data().toString());
}

} // namespace kelvane
