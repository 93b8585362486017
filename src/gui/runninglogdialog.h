// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;

// Asks where the running log goes, and whether each line gets its receive time. The file is
// typed or chosen with "Wybierz..." (a save dialog that does not ask before an existing file:
// the log appends to it). OK is only possible with a name in the field.
//
// Controls by name: LogFilePath, LogFileChoose, LogLineTimes ("Dopisz czas do każdej linii"),
// and the dialog's buttons.
class RunningLogDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RunningLogDialog(QWidget *parent = nullptr);

    QString path() const;
    bool lineTimes() const;

private:
    void choose();

    QLineEdit *m_path = nullptr;
    QCheckBox *m_lineTimes = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
