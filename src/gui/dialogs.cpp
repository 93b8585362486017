// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialogs.h"

#include "preset.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace Dialogs {

namespace {

// Runs each dialog modally from a local object, so a call returns only after the user has
// answered. Both yes/no questions go through this helper. The inputs form a chain: inputBytes()
// decodes its preset and calls inputText(), which calls askText() and turns a cancel into the
// preset.
bool askYesNo(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter answers Yes. Escape and closing the box count as No, because No is the one button with
    // a rejecting role.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool warningYesNo(QWidget *parent, const QString &text)
{
    return askYesNo(parent, QMessageBox::Warning, QStringLiteral("Ostrzeżenie"), text);
}

bool questionYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    return askYesNo(parent, QMessageBox::Question, caption, text);
}

std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &prompt,
                               const QString &preset, bool masked)
{
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(preset);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // A field emptied and confirmed gives an empty string, which callers can tell from the nullopt
    // of a cancel.
    return dialog.textValue();
}

QString inputText(QWidget *parent, const QString &caption, const QString &prompt,
                  const QString &preset, bool masked)
{
    return askText(parent, caption, prompt, preset, masked).value_or(preset);
}

QByteArray inputBytes(QWidget *parent, const QString &caption, const QString &prompt,
                      QByteArrayView preset, bool masked)
{
    const Preset value = Preset::of(preset);
    // A cancel returns value.shown, so it takes the same path as an untouched field. For the bytes
    // 41 FF the field shows "A" and U+FFFD; left alone, 41 FF goes back, where encoding the text
    // again would give 41 EF BF BD.
    return value.outgoing(inputText(parent, caption, prompt, value.shown, masked));
}

void notice(QWidget *parent, const QString &text)
{
    // The program's name, as the main window's caption; no display name is set for the
    // application, because Qt would append it to every window's title.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QuellnodeTools"), text, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace Dialogs
