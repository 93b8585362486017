// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiletabledialog.h"

#include "gui/handlers.h"
#include "profiles/shownbytes.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Builds a read-only dialog in one pass: a summary text, a table with one row per difference and,
// when answers are given, a list of them below. Everything is converted to text here, so the
// dialog keeps no link to the differences afterwards. The same layout serves comparison and
// report, the answers being what sets them apart.
ProfileTableDialog::ProfileTableDialog(QWidget *parent, const QString &caption,
                                       const QString &summary,
                                       const QList<ProfileDifference> &differences,
                                       const QStringList &answers)
    : QDialog(parent), m_summary(new QLabel(summary, this)), m_table(new QTableWidget(this))
{
    setWindowTitle(caption);
    m_summary->setObjectName(QStringLiteral("Summary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);

    m_table->setObjectName(QStringLiteral("Differences"));
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Pole"), QStringLiteral("W sterowniku"),
                                        QStringLiteral("W profilu"),
                                        QStringLiteral("Przywrócenie")});
    // The row and column counts must be set before the cells are filled, as setItem() cannot place
    // an item outside the table's current size.
    m_table->setRowCount(int(differences.size()));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    for (int row = 0; row < differences.size(); ++row) {
        const ProfileDifference &difference = differences[row];
        // An unset controllerValue means the controller gave no value for the field. It gets its
        // own text, so that it is not mistaken for a value that is present but empty.
        const QString now = difference.controllerValue
                                ? ShownBytes::text(*difference.controllerValue)
                                : QStringLiteral("(brak)");
        // The order here must match the header labels above, and the number of cells must match
        // the column count of 4.
        const QStringList cells = {difference.name(), now,
                                   ShownBytes::text(difference.profileValue),
                                   difference.restoreText()};
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Widths are measured from the contents, so this comes after the rows are filled; the last
    // column then takes up the remaining width.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
    // The standard Close button has the reject role, so it arrives as rejected and not as
    // accepted.
    onSignal(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 2);
    // Without answers neither the label nor the list is created. With them, the table and the list
    // share the spare height two to one.
    if (!answers.isEmpty()) {
        auto *label = new QLabel(QStringLiteral("Wysłane polecenia i odpowiedzi sterownika:"), this);
        label->setTextFormat(Qt::PlainText);
        auto *list = new QListWidget(this);
        list->setObjectName(QStringLiteral("Answers"));
        list->addItems(answers);
        layout->addWidget(label);
        layout->addWidget(list, 1);
    }
    layout->addWidget(buttons);
    resize(760, 420);
}
