// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the package's machine-readable copyright file: the template with the list of the
// libraries the programs link put in, from the same table the About window shows.
//   writecopyright TEMPLATE OUTPUT

#include "app/linkedlibraries.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// One entry, as continuation lines of the header's Comment field.
QString entry(const LinkedLibrary &library)
{
    QString text =
        QStringLiteral(" ") + library.name + QStringLiteral(" (") + library.use + QLatin1Char(')');
    if (!library.author.isEmpty())
        text += QStringLiteral(", by ") + library.author;
    text += QStringLiteral(": ") + library.debianLicence + QLatin1Char('\n');
    text += QStringLiteral("   (Debian: ") + library.debianPackages.join(QStringLiteral(", ")) +
            QLatin1Char(')');
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: writecopyright TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "writecopyright: %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    QStringList entries;
    for (const LinkedLibrary &library : linkedLibraries())
        entries << entry(library);
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QStringLiteral("@LINKED_LIBRARIES@"), entries.join(QLatin1Char('\n')));

    QSaveFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "writecopyright: %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
