// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "profiles/profilecomparison.h"

#include <QByteArray>
#include <QDialog>
#include <QList>

class QPushButton;

// What applying a profile will do, before anything is sent: the command lines in the order
// they go out, the values to set by hand and those that are informative only. Accepting it
// ("Wyślij") sends exactly the lines shown.
class ProfilePreviewDialog : public QDialog
{
    Q_OBJECT

public:
    ProfilePreviewDialog(QWidget *parent, const QList<QByteArray> &lines,
                         const QList<ProfileDifference> &differences);

private:
    QPushButton *m_send;
};
