#pragma once
#include <QMessageBox>
#include <QString>
#include <QTextDocument>

namespace kelvane {

// Texts built from file and folder names show literally. Qt takes any text
// that looks like HTML for rich text (tooltips, message boxes), so a folder
// named "<b>x</b>" would turn bold and "<img src=...>" would load a local
// image.

// A tooltip of plain text lines, shown as it is: left alone unless Qt would
// take it for rich text, otherwise escaped, its spaces and line breaks kept.
inline QString PlainToolTip(QString text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// A message box whose text is never taken for rich text.
inline QMessageBox::StandardButton ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

inline QMessageBox::StandardButton AskPlainQuestion(QWidget* parent, const QString& title, const QString& text)
{
    return ShowPlainMessage(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
}

} // namespace kelvane
