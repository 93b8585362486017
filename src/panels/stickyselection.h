// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QItemSelectionModel>

class QAbstractItemView;

// The selection of a single-selection list that, once made, changes only when the user picks
// another entry. Qt's own single selection empties itself on a click in the empty area below
// the last entry or on a Ctrl+click of the selected entry; a page that reads the selection
// (the slot of "number=", the input of "desinpd=") would then name an entry that does not
// exist. Replacing the list's items still clears it, as the new entries are new.
class StickySelection : public QItemSelectionModel
{
    Q_OBJECT

public:
    using QItemSelectionModel::QItemSelectionModel;

    // Gives the view a sticky selection model in place of its own.
    static void install(QAbstractItemView *view);

    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection &selection,
                QItemSelectionModel::SelectionFlags command) override;
};
