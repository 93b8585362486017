// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "profiles/profilecomparison.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QTableWidget;

// The values in which the controller differs from a profile, one row each: the field, the
// controller's value, the profile's value and how the value comes back (its command line, by
// hand, or informative only). Shows the comparison and the report after a profile was applied.
class ProfileTableDialog : public QDialog
{
    Q_OBJECT

public:
    // answers: the lines sent, each with what the controller said to it, for the report.
    ProfileTableDialog(QWidget *parent, const QString &caption, const QString &summary,
                       const QList<ProfileDifference> &differences,
                       const QStringList &answers = {});

private:
    QLabel *m_summary;
    QTableWidget *m_table;
};
