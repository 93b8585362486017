// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tformlicencje.h"

#include "ui_tformlicencje.h"

#include "app/linkedlibraries.h"

#include "gui/handlers.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

// Fills a small fixed-size window with the licence lines and a logo painted at run time, so no
// image file is needed. The constructor prepares everything once; after that showAndRaise() and
// the close button only switch visibility.
QPixmap logo()
{
    QPixmap pixmap(141, 80);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 141, 80);
    g.setColorAt(0, QColor(0, 70, 40));
    g.setColorAt(1, QColor(0, 150, 80));
    p.fillRect(pixmap.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Quellnode"));
    return pixmap;
}

} // namespace

TFormLicencje::TFormLicencje(QWidget *parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::TFormLicencje>())
{
    m_ui->setupUi(this);
    m_ui->MemoBiblioteki->setPlainText(licenceLines().join(QLatin1Char('\n')));
    m_ui->Image1->setPixmap(logo());
    setFixedSize(320, 207);
    onSignal(m_ui->BtnZamknijBiblioteki, &QPushButton::clicked, this,
             [this] { BtnZamknijBibliotekiClick(); });
}

TFormLicencje::~TFormLicencje() = default;

void TFormLicencje::showAndRaise()
{
    if (!m_placed) {
        // Centred on the first showing only, so a window the user has moved stays put. On a 1920
        // by 1080 area starting at 0,0 the centres are 959,539 and 159,103, which places the
        // window at 800,436.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void TFormLicencje::BtnZamknijBibliotekiClick()
{
    close(); // only hides: the window lives as long as the main window
}
