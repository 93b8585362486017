// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QWidget;

// The modal questions, inputs and notices of the window, all real Qt dialogs (a test answers
// them through QApplication::activeModalWidget()). Texts are shown as plain text.
namespace Dialogs {

// The caption of the pages' input dialogs.
inline const QString PageCaption = QStringLiteral("Quellnode Tools");

// A warning with Yes and No; true only for Yes.
bool warningYesNo(QWidget *parent, const QString &text);

// A question with Yes and No under its own caption; true only for Yes.
bool questionYesNo(QWidget *parent, const QString &caption, const QString &text);

// A one-line input: the field's text on OK, none on Cancel.
std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &prompt,
                               const QString &preset, bool masked = false);

// A one-line input. OK returns the field's text, Cancel returns the preset.
QString inputText(QWidget *parent, const QString &caption, const QString &prompt,
                  const QString &preset, bool masked = false);

// A one-line input preset with a value from the controller: the bytes to send. OK on the
// untouched preset, or Cancel, gives the preset's own bytes back.
QByteArray inputBytes(QWidget *parent, const QString &caption, const QString &prompt,
                      QByteArrayView preset, bool masked = false);

// A notice with OK.
void notice(QWidget *parent, const QString &text);

} // namespace Dialogs
