// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runninglogdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Builds the form in code and keeps OK in step with the path field. The choose button only fills
// that field, so typed and chosen names take the same way out through path(). The caller runs the
// dialog and reads path() and lineTimes() from the live widgets afterwards.
RunningLogDialog::RunningLogDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RunningLogDialog"));
    setWindowTitle(QStringLiteral("Zapisuj na bieżąco do pliku"));
    auto *layout = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("Plik:"), this);
    layout->addWidget(label, 0, 0);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("LogFilePath"));
    m_path->setMinimumWidth(320);
    label->setBuddy(m_path);
    layout->addWidget(m_path, 0, 1);
    auto *choose = new QPushButton(QStringLiteral("Wybierz..."), this);
    choose->setObjectName(QStringLiteral("LogFileChoose"));
    // Push buttons in a dialog are auto-default; left so, Enter in the path field could open the
    // file chooser instead of confirming.
    choose->setAutoDefault(false);
    layout->addWidget(choose, 0, 2);
    m_lineTimes = new QCheckBox(QStringLiteral("Dopisz czas do każdej linii"), this);
    m_lineTimes->setObjectName(QStringLiteral("LogLineTimes"));
    layout->addWidget(m_lineTimes, 1, 1, 1, 2);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons, 2, 0, 1, 3);

    connect(choose, &QPushButton::clicked, this, &RunningLogDialog::choose);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only an empty field disables OK; a name made of blanks passes.
    auto enableOk = [this] {
        m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_path->text().isEmpty());
    };
    // textChanged also fires for setText(), so a name set by choose() enables OK too.
    connect(m_path, &QLineEdit::textChanged, this, enableOk);
    // The field starts empty without a change signal, so the first state is set by hand.
    enableOk();
}

QString RunningLogDialog::path() const
{
    return m_path->text();
}

bool RunningLogDialog::lineTimes() const
{
    return m_lineTimes->isChecked();
}

void RunningLogDialog::choose()
{
    // The present text is where the chooser starts. Cancelling it returns an empty string, and the
    // typed name then stays.
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), m_path->text(), QString(),
                                                        nullptr, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}
