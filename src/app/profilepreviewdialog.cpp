// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "profilepreviewdialog.h"

#include "gui/handlers.h"
#include "profiles/shownbytes.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the outcome of a planned apply and lets the user accept or cancel it, without sending
// anything itself. The constructor turns the command lines into readable text, sorts the
// differences by how they can be restored, and puts the results into three lists built by listOf()
// under labels from plainLabel(). The caller reads the decision from the result of exec() and does
// the sending.
QListWidget *listOf(QWidget *parent, const char *name, const QStringList &items)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->addItems(items);
    return list;
}

// Plain text is forced because a QLabel otherwise guesses the format and could render text that
// looks like markup.
QLabel *plainLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

ProfilePreviewDialog::ProfilePreviewDialog(QWidget *parent, const QList<QByteArray> &lines,
                                           const QList<ProfileDifference> &differences)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Zastosuj profil"));

    QStringList shownLines;
    for (const QByteArray &line : lines)
        shownLines.append(ShownBytes::text(line));
    QStringList byHand;
    QStringList informative;
    // Only differences without a command are collected here. Any other kind of restore falls
    // through both branches, since the list of lines stands for it.
    for (const ProfileDifference &difference : differences) {
        const QString entry =
            difference.name() + QStringLiteral(": ") + ShownBytes::text(difference.profileValue);
        if (difference.derivation.restore == Restore::ByHand)
            byHand.append(entry);
        else if (difference.derivation.restore == Restore::Informative)
            informative.append(entry);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel(
        this, lines.isEmpty()
                  ? QStringLiteral("Żadnej z różnic nie da się usunąć poleceniem: nic nie "
                                   "zostanie wysłane.")
                  : QStringLiteral("Te polecenia zostaną wysłane do sterownika, każde po "
                                   "odpowiedzi na poprzednie (%1):")
                        .arg(lines.size())));
    // The stretch factors 3, 1 and 1 give the command lines about three fifths of the height the
    // lists share.
    layout->addWidget(listOf(this, "Lines", shownLines), 3);
    layout->addWidget(plainLabel(this, QStringLiteral("Do ustawienia ręcznie (program nie "
                                                      "zgaduje polecenia):")));
    layout->addWidget(listOf(this, "ByHand", byHand), 1);
    layout->addWidget(plainLabel(this, QStringLiteral("Tylko informacyjnie (brak polecenia):")));
    layout->addWidget(listOf(this, "Informative", informative), 1);

    auto *buttons = new QDialogButtonBox(this);
    m_send = buttons->addButton(QStringLiteral("Wyślij"), QDialogButtonBox::AcceptRole);
    m_send->setObjectName(QStringLiteral("Send"));
    // With nothing to send the dialog can only be cancelled; preview() checks for the same case
    // after exec().
    m_send->setEnabled(!lines.isEmpty());
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    // accept() and reject() close the dialog and set the result that exec() returns to preview().
    onSignal(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    onSignal(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    layout->addWidget(buttons);
    resize(640, 520);
}
