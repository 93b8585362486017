// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linkedlibraries.h"

#include <QtGlobal>

namespace {

// Keeps one list of libraries and derives the licence text and the shared object lookup from it.
// The list is built anew on each call, and its order sets both the order of the licence blocks and
// the indexes the lookup returns. The Qt version in the names is that of the headers compiled
// against, not one asked of the library at run time.
QString qtName()
{
    return QStringLiteral("Qt ") + QString::fromLatin1(QT_VERSION_STR);
}

// These strings are constructed during static initialisation, so linkedLibraries() must not be
// called from another file's static initialiser, which may run earlier.
const QString qtCompany = QStringLiteral("The Qt Company Ltd.");
const QString qtLibraryLicence = QStringLiteral("LGPL-3 or GPL-2");

} // namespace

// An empty author drops the "Author: " line, and an empty last list means that no shared object
// name leads to the entry, as with the build tools.
QList<LinkedLibrary> linkedLibraries()
{
    return {
        {QStringLiteral("Qt Serial Port"),
         qtCompany,
         QStringLiteral("GNU LGPL"),
         QStringLiteral("the serial line"),
         qtLibraryLicence,
         {QStringLiteral("libqt6serialport6")},
         {QStringLiteral("libQt6SerialPort")}},
        {qtName(),
         QString(),
         QStringLiteral("GNU GPL"),
         QStringLiteral("moc and uic, which write code while building"),
         QStringLiteral("GPL-3 with Qt-1.0 exception"),
         {QStringLiteral("qt6-base-dev-tools")},
         {}},
        {QStringLiteral("Biblioteki ") + qtName(),
         QString(),
         QStringLiteral("GNU LGPL"),
         QStringLiteral("Qt Core, Qt GUI and Qt Widgets"),
         qtLibraryLicence,
         {QStringLiteral("libqt6core6"), QStringLiteral("libqt6gui6"),
          QStringLiteral("libqt6widgets6")},
         {QStringLiteral("libQt6Core"), QStringLiteral("libQt6Gui"),
          QStringLiteral("libQt6Widgets")}},
        {QStringLiteral("Qt Charts"),
         qtCompany,
         QStringLiteral("GNU GPL v3"),
         QStringLiteral("the charts of the readings"),
         QStringLiteral("GPL-3+"),
         {QStringLiteral("libqt6charts6")},
         {QStringLiteral("libQt6Charts")}},
        {QStringLiteral("libgensio"),
         QStringLiteral("Corey Minyard"),
         QStringLiteral("GNU LGPL v2.1"),
         QStringLiteral("serial lines behind a ser2net gateway"),
         QStringLiteral("LGPL-2.1-only"),
         {QStringLiteral("libgensio4")},
         {QStringLiteral("libgensio"), QStringLiteral("libgensioosh")}},
        {QStringLiteral("OpenSSL"),
         QStringLiteral("The OpenSSL Project Authors"),
         QStringLiteral("Apache License 2.0"),
         QStringLiteral("the check that a TLS gateway's certificate names its host"),
         QStringLiteral("Apache-2.0"),
         {QStringLiteral("libssl3")},
         {QStringLiteral("libcrypto")}},
    };
}

QStringList licenceLines()
{
    QStringList lines;
    for (const LinkedLibrary &library : linkedLibraries()) {
        // The empty line goes before every block but the first, so the list neither starts nor
        // ends with one. Qt Serial Port gives three lines, then comes the gap, then two lines for
        // the build tools, which have no author.
        if (!lines.isEmpty())
            lines << QString();
        lines << library.name;
        if (!library.author.isEmpty())
            lines << QStringLiteral("Author: ") + library.author;
        lines << QStringLiteral("Licencja: ") + library.licence;
    }
    return lines;
}

// None of these names is in linkedLibraries(), so libraryOfSharedObject() gives -1 for them just
// as for an unknown library; a caller has to consult this list to tell the two apart.
QStringList systemSharedObjects()
{
    return {QStringLiteral("libc"),      QStringLiteral("libm"),
            QStringLiteral("libstdc++"), QStringLiteral("libgcc_s"),
            QStringLiteral("libutil"),   QStringLiteral("libpthread"),
            QStringLiteral("libdl"),     QStringLiteral("ld-linux-x86-64"),
            QStringLiteral("libresolv")};
}

int libraryOfSharedObject(const QString &soname)
{
    // In "libQt6Core.so.6" the ".so" is at 10, which leaves "libQt6Core". Without ".so" the index
    // is -1, and left() then returns the whole name.
    const QString stem = soname.left(soname.indexOf(QLatin1String(".so")));
    const QList<LinkedLibrary> libraries = linkedLibraries();
    for (int i = 0; i < libraries.size(); ++i) {
        // Compares whole names, not beginnings, which is why "libgensio" and "libgensioosh" are
        // both listed.
        if (libraries.at(i).sharedObjects.contains(stem))
            return i;
    }
    return -1;
}
