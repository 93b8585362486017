// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class Feeder;
class PseudoTerminal;
class QObject;
class QThread;

// The controller's end of the line, fed with `total` bytes of a pattern once started. By
// default it runs in a thread of its own, as the real controller and the kernel's serial
// driver do their part outside the program's thread; with sameThread its writes share the
// caller's event loop.
class LineWriter
{
public:
    LineWriter(bool sameThread, QByteArray pattern, qint64 total);
    ~LineWriter();
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QString slavePath() const;
    // The object whose events are the line's writes.
    const QObject *object() const;
    void start();

private:
    std::unique_ptr<QThread> m_thread;
    PseudoTerminal *m_pty = nullptr;
    Feeder *m_feeder = nullptr;
    bool m_open = false;
    QString m_error;
};
