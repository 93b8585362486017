// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Loads Qt's catalogue for a fixed locale, whatever the system's language, and installs it on the
// application.
bool installPolishTranslation(QCoreApplication *application)
{
    auto *translator = new QTranslator(application);
    // Name, prefix and locale join into a file name such as qtbase_pl.qm.
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Left alone, it would stay with its parent until the application ends.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
