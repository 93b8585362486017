// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The About window's licence list and the package's copyright file are both made from one
// table, linkedLibraries(). These tests hold that table to the programs as they are built:
// every shared library a program links must be named in it (or be the C and C++ runtime),
// and nothing may be named that no program links.

#include "app/linkedlibraries.h"
#include "app/tformlicencje.h"

#include "person.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

namespace {

// The DT_NEEDED entries of an ELF program: the libraries it was linked with, as the dynamic
// loader will look for them.
QStringList neededLibraries(const QString &program)
{
    QProcess readelf;
    readelf.start(QStringLiteral(READELF),
                  {QStringLiteral("--dynamic"), QStringLiteral("--wide"), program});
    if (!readelf.waitForFinished(30000) || readelf.exitStatus() != QProcess::NormalExit ||
        readelf.exitCode() != 0)
        return {};
    QStringList needed;
    static const QRegularExpression entry(
        QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    auto matches = entry.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput()));
    while (matches.hasNext())
        needed << matches.next().captured(1);
    return needed;
}

QString stem(const QString &soname)
{
    return soname.left(soname.indexOf(QLatin1String(".so")));
}

const QStringList programs = {QStringLiteral(QUELLNODE_TOOLS), QStringLiteral(QUELLNODE_CLI),
                              QStringLiteral(QUELLNODE_SIM)};

} // namespace

class TestLicences : public QObject
{
    Q_OBJECT

private slots:
    void aboutWindowKeepsItsNineLinesThenNamesEachLibrary();
    void everyLibraryLinkedIsNamed_data();
    void everyLibraryLinkedIsNamed();
    void everyLibraryNamedIsLinked();
    void copyrightFileNamesEveryLibrary();
};

void TestLicences::aboutWindowKeepsItsNineLinesThenNamesEachLibrary()
{
    TFormLicencje about;
    about.showAndRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *pages = about.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    Person::clickTab(pages, 0);
    auto *memo = about.findChild<QPlainTextEdit *>(QStringLiteral("MemoBiblioteki"));
    QVERIFY(memo->isVisible());
    QVERIFY(memo->isReadOnly());

    const QString qt = QStringLiteral("Qt ") + QStringLiteral(QT_VERSION_STR);
    const QStringList shown = memo->toPlainText().split(QLatin1Char('\n'));
    const QStringList expected = {
        // The serial component, the development environment and its libraries, as they
        // always were.
        "Qt Serial Port", "Author: The Qt Company Ltd.", "Licencja: GNU LGPL", "", qt,
        "Licencja: GNU GPL", "", "Biblioteki " + qt, "Licencja: GNU LGPL",
        // Then every other library linked, in the same form.
        "", "Qt Charts", "Author: The Qt Company Ltd.", "Licencja: GNU GPL v3", "", "libgensio",
        "Author: Corey Minyard", "Licencja: GNU LGPL v2.1", "", "OpenSSL",
        "Author: The OpenSSL Project Authors", "Licencja: Apache License 2.0"};
    QCOMPARE(shown, expected);
    QCOMPARE(shown, licenceLines());
}

void TestLicences::everyLibraryLinkedIsNamed_data()
{
    QTest::addColumn<QString>("program");
    for (const QString &program : programs)
        QTest::newRow(qPrintable(QFileInfo(program).fileName())) << program;
}

void TestLicences::everyLibraryLinkedIsNamed()
{
    QFETCH(QString, program);
    const QStringList needed = neededLibraries(program);
    // Every program links Qt Core: an empty list means the reading failed, not a clean result.
    QVERIFY2(needed.contains(QStringLiteral("libQt6Core.so.6")),
             qPrintable(QStringLiteral("readelf found no libQt6Core in ") + program));

    QStringList unnamed;
    for (const QString &soname : needed) {
        if (libraryOfSharedObject(soname) < 0 && !systemSharedObjects().contains(stem(soname)))
            unnamed << soname;
    }
    QVERIFY2(unnamed.isEmpty(),
             qPrintable(QStringLiteral("linked but named nowhere in linkedLibraries(): ") +
                        unnamed.join(QStringLiteral(", "))));
}

void TestLicences::everyLibraryNamedIsLinked()
{
    QStringList linked;
    for (const QString &program : programs) {
        for (const QString &soname : neededLibraries(program))
            linked << stem(soname);
    }
    QStringList stale;
    for (const LinkedLibrary &library : linkedLibraries()) {
        if (library.sharedObjects.isEmpty())
            continue; // used while building only
        const bool used =
            std::any_of(library.sharedObjects.cbegin(), library.sharedObjects.cend(),
                        [&](const QString &object) { return linked.contains(object); });
        if (!used)
            stale << library.name;
    }
    QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("named but linked by no program: ") +
                                         stale.join(QStringLiteral(", "))));
}

void TestLicences::copyrightFileNamesEveryLibrary()
{
    QFile file(QStringLiteral(QUELLNODE_COPYRIGHT));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QString copyright = QString::fromUtf8(file.readAll());
    QVERIFY(copyright.startsWith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    QVERIFY(copyright.contains("\nFiles: *\n"));
    QVERIFY(copyright.contains("\nLicense: GPL-3+\n"));
    QVERIFY(!copyright.contains(QStringLiteral("@LINKED_LIBRARIES@")));
    for (const LinkedLibrary &library : linkedLibraries()) {
        const QString line = QLatin1Char(' ') + library.name + " (" + library.use + ")" +
                             (library.author.isEmpty() ? QString() : ", by " + library.author) +
                             ": " + library.debianLicence + '\n';
        QVERIFY2(copyright.contains(line), qPrintable("no line " + line));
        for (const QString &package : library.debianPackages)
            QVERIFY2(copyright.contains(package), qPrintable(package));
    }
}

QTEST_MAIN(TestLicences)
#include "tst_licences.moc"
