#pragma once
#include <QMessageBox>
#include <QString>
#include <QTextDocument>

namespace kelvane {

// Texts built from file and folder names show literally. Qt takes any text
// that looks like HTML for rich text (tooltips, message boxes), so a folder
// named "<b>x</b>" would turn bold and "<img src=...>" would load a local
// image.

// A tooltip of plain text lines: rich text that shows the text as it is,
// its spaces and line breaks kept.
inline QString PlainToolTip(QString text)
{
    if (text.isEmpty())
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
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
