// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// One step of a person's, as test tables write it: a verb, the objectName of the control it
// acts on, and the rest ("click BtDesanalog", "row ListBox1 0", "type EdAPN internet").
struct UserStep
{
    QString verb;
    QString name;
    QString rest;

    static UserStep parse(const QString &step)
    {
        return {step.section(QLatin1Char(' '), 0, 0), step.section(QLatin1Char(' '), 1, 1),
                step.section(QLatin1Char(' '), 2)};
    }
};
