// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <exception>

class QWidget;

// An error that ends the handler it happens in (a port that cannot be opened, a file that
// cannot be written, a reply with a missing entry). It never crosses Qt's own code: every
// handler the window connects runs through ErrorHandler::run, which shows the text in an
// error box and lets the program go on.
class OperationError : public std::exception
{
public:
    explicit OperationError(QString text) : m_text(std::move(text)), m_what(m_text.toUtf8()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_text;
    QByteArray m_what;
};

namespace ErrorHandler {

// The error box; the text is always shown as plain text.
void show(QWidget *parent, const QString &text);

template <typename Handler> void run(QWidget *parent, Handler &&handler)
{
    try {
        handler();
    } catch (const OperationError &error) {
        show(parent, error.text());
    } catch (const std::exception &error) {
        show(parent, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace ErrorHandler
