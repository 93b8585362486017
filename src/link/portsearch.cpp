// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "portsearch.h"

#include "seriallink.h"

namespace PortSearch {

bool run(SerialLink &link, const std::function<void(const QString &name)> &opened, QString *error)
{
    for (int n = 1; n <= 20; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        if (!link.open(name)) {
            if (error)
                *error = link.openErrorMessage();
            return false;
        }
        // Closed before opened() is called, so the callback runs with the port released. If COM5
        // fails, COM1 to COM4 have already been reported.
        link.close();
        opened(name);
    }
    return true;
}

QByteArray reportLine(const QString &name, QByteArrayView console)
{
    QByteArray line = name.toUtf8() + ": otwarty\n";
    // After "abc" the line starts with a newline; an empty console or one ending in a newline
    // needs none.
    if (!console.isEmpty() && !console.endsWith('\n'))
        line.prepend('\n');
    return line;
}

} // namespace PortSearch
