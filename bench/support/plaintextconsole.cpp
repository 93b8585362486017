// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "plaintextconsole.h"

#include <QTextCursor>

// Appends what a serial port delivers to a read-only QPlainTextEdit whose font, colours, wrapping
// and size are set up front. Each readyRead drains the port, inserts the text at the end and
// scrolls to it, and only then calls the hook, so the hook runs after the insertion work.
PlainTextConsole::PlainTextConsole()
{
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setPlaceholderText(QStringLiteral("Ala ma kota"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, QColor(0, 128, 0));
    setPalette(palette);
    resize(743, 232); // the console's size in the main window
    connect(&m_port, &QSerialPort::readyRead, this, &PlainTextConsole::onReadyRead);
}

bool PlainTextConsole::open(const QString &path)
{
    m_port.setPortName(path);
    m_port.setBaudRate(QSerialPort::Baud115200);
    return m_port.open(QIODevice::ReadWrite);
}

void PlainTextConsole::onReadyRead()
{
    const QByteArray chunk = m_port.readAll();
    const qint64 offset = m_received;
    m_received += chunk.size();
    // insertPlainText() writes at the cursor and replaces a selection; moving to the end first
    // clears whatever a mouse click or selection left there.
    moveCursor(QTextCursor::End);
    insertPlainText(QString::fromUtf8(chunk));
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
    if (m_onChunk)
        m_onChunk(offset, chunk.size());
}
