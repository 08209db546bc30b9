/*
 * Keeps a window's simple controls and its geometry in the QSettings object that the subclass
 * returns from FormSettings. The first showEvent restores them when keeping state is on, and every
 * closeEvent saves them. Both paths go through SyncControls, which walks the named child controls
 * under a settings group named after the window.
 */
#include "BraskForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QShowEvent>
#include <QSpinBox>

namespace kelvane {

TBRASKForm::TBRASKForm(QWidget* parent)
    : QMainWindow(parent)
{
}

void TBRASKForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FRestored limits restoring to the first show, so hiding and showing again keeps what the
    // user changed; it is set even when keeping state is off.
    if (!FRestored && FKeepsState)
        RestoreFormState();
    FRestored = true;
}

void TBRASKForm::closeEvent(QCloseEvent* event)
{
    if (FKeepsState)
        SaveFormState();
    QMainWindow::closeEvent(event);
}

void TBRASKForm::SyncControls(QSettings& s, bool save)
{
    s.beginGroup(objectName());
    // On reading, the control's current value is the default, so a key not yet saved leaves the
    // control as it is.
    auto sync = [&](QWidget* control, const QVariant& current, auto apply) {
        // Controls are keyed by object name, so unnamed ones are skipped.
        if (control->objectName().isEmpty())
            return;
        if (save)
            s.setValue(control->objectName(), current);
        else
            apply(s.value(control->objectName(), current));
    };
    // Line edits owned by a combo box or spin box are those controls' inner editors; they are
    // skipped so only the outer control's value is kept.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parent()) && !qobject_cast<QAbstractSpinBox*>(edit->parent()))
            sync(edit, edit->text(), [edit](const QVariant& v) { edit->setText(v.toString()); });
    for (QCheckBox* box : findChildren<QCheckBox*>())
        sync(box, box->isChecked(), [box](const QVariant& v) { box->setChecked(v.toBool()); });
    for (QRadioButton* radio : findChildren<QRadioButton*>())
        sync(radio, radio->isChecked(), [radio](const QVariant& v) { radio->setChecked(v.toBool()); });
    for (QSpinBox* spin : findChildren<QSpinBox*>())
        sync(spin, spin->value(), [spin](const QVariant& v) { spin->setValue(v.toInt()); });
    for (QComboBox* combo : findChildren<QComboBox*>())
        if (!combo->isEditable())
            sync(combo, qMax(0, combo->currentIndex()), [combo](const QVariant& v) { combo->setCurrentIndex(v.toInt()); });
    s.endGroup();
}

void TBRASKForm::RestoreFormState()
{
    QSettings& s = FormSettings();
    SyncControls(s, false);
    // The placement key sits outside the window's group, because SyncControls has already closed
    // that group.
    const QByteArray placement = s.value(objectName() + QStringLiteral("WindowPlacement")).toByteArray();
    if (!placement.isEmpty())
        restoreGeometry(placement);
}

void TBRASKForm::SaveFormState()
{
    QSettings& s = FormSettings();
    SyncControls(s, true);
    s.setValue(objectName() + QStringLiteral("WindowPlacement"), saveGeometry());
    // Writes the settings to storage now rather than later.
    s.sync();
}

} // namespace kelvane
