// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowonline.h"

#include "person.h"

#include <QComboBox>
#include <QTest>

WindowOnLine::WindowOnLine()
{
    connect(&m_pty, &PseudoTerminal::received, this, [this](const QByteArray &d) { m_line += d; });
}

// The window goes first: closing it closes its port while the line's far end is still there.
WindowOnLine::~WindowOnLine()
{
    m_window.reset();
    m_modal.reset();
}

bool WindowOnLine::start()
{
    if (!m_pty.open())
        return false;
    m_window = std::make_unique<TFormProgram>();
    m_window->show();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return false;
    m_modal = std::make_unique<ModalAnswerer>();
    Person::typeInto(child<QComboBox>("ComBox"), m_pty.slavePath());
    return true;
}

void WindowOnLine::expectOnTheLine(const QByteArray &expected)
{
    const QByteArray sentinel("sentinel\r\n");
    SerialLink &link = m_window->link();
    if (!link.isOpen())
        QVERIFY(link.open(m_pty.slavePath()));
    QVERIFY(link.send(sentinel));
    QTRY_VERIFY(m_line.endsWith(sentinel));
    QCOMPARE(m_line, expected + sentinel);
}
