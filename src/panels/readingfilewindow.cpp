// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readingfilewindow.h"

#include "panels/readingchart.h"

#include <QBoxLayout>
#include <QFileInfo>

// Takes over the log it is given and charts it in a top-level window: the log is moved into the
// window before the chart gets its address.
ReadingFileWindow::ReadingFileWindow(ReadingLog log, const QString &path, QWidget *parent)
    : QWidget(parent, Qt::Window), m_log(std::move(log))
{
    setObjectName(QStringLiteral("ChartFileWindow"));
    // Closing deletes the window together with its log and chart, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Wykres z pliku %1 – bez odczytu ze sterownika")
                       .arg(QFileInfo(path).fileName()));
    m_chart = new ReadingChart(this);
    m_chart->setLog(&m_log);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_chart);
    resize(1000, 600);
    // A file is looked at whole first.
    m_chart->showAll();
}
