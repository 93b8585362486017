// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "stickyselection.h"

#include <QAbstractItemView>

void StickySelection::install(QAbstractItemView *view)
{
    QItemSelectionModel *old = view->selectionModel();
    view->setSelectionModel(new StickySelection(view->model(), view));
    delete old;
}

void StickySelection::select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    select(index.isValid() ? QItemSelection(index, index) : QItemSelection(), command);
}

void StickySelection::select(const QItemSelection &selection,
                             QItemSelectionModel::SelectionFlags command)
{
    // Only a command that selects some entry may change a selection that exists.
    const bool selectsAnEntry = command.testFlag(Select) && !selection.isEmpty();
    if (hasSelection() && command != NoUpdate && !selectsAnEntry)
        return;
    QItemSelectionModel::select(selection, command);
}
