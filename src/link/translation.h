// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QCoreApplication;

// Qt's own texts (the standard buttons Yes, No, Cancel, the file dialog, the command line's
// help) in Polish, like the rest of the interface; the window and quellnode-cli both load it. Returns false when Qt's Polish translation is not installed (Debian's
// qt6-translations-l10n); the program then goes on in Qt's English.
bool installPolishTranslation(QCoreApplication *application);
