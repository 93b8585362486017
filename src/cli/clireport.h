// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "cliarguments.h"
#include "controllersession.h"

#include "link/portinfo.h"

#include <QJsonDocument>
#include <QList>
#include <QString>

// What quellnode-cli prints and writes when a run has ended: the table of ports and results,
// each controller's details (its settings, its differences, the lines of a dry run), and the
// JSON report. Secrets are masked everywhere (Secrets).
namespace CliReport {

// "zgodny", "nadal różny", "błąd", ...
QString resultText(const ControllerSession &session, const CliArguments &arguments);
// "matched", "still-differs", "failed", ...: the JSON report's result.
QString resultKey(const ControllerSession &session, const CliArguments &arguments);

QString table(const QList<const ControllerSession *> &sessions, const CliArguments &arguments);
// What the command found on one controller; empty where there is nothing to tell.
QString details(const ControllerSession &session, const CliArguments &arguments);
QJsonDocument json(const QList<const ControllerSession *> &sessions,
                   const CliArguments &arguments);

QString portsText(const QList<PortInfo> &ports);
QJsonDocument portsJson(const QList<PortInfo> &ports);

// 0: every port matched, or the read or save worked; 1: a port failed or still differs.
int exitCode(const QList<const ControllerSession *> &sessions);

} // namespace CliReport
