// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "fieldrestore.h"
#include "profile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One value in which a controller differs from a profile: a setting or a number slot.
struct ProfileDifference
{
    std::optional<SettingsField> field; // a setting; none for a number slot
    int slot = 0;                       // the number slot (from 1) when field is none
    // None when the controller's number list has no such slot.
    std::optional<QByteArray> controllerValue;
    QByteArray profileValue;
    // How the profile's value is brought back: the command line, by hand, or not at all.
    Derivation derivation;

    // "NAME", "numer 3".
    QString name() const;
    // How it is brought back, as the tables show it: the command line, "ustaw ręcznie" or
    // "tylko informacyjnie".
    QString restoreText() const;
};

// The comparison of a controller (its settings record and its number list) with a profile,
// and the plan that brings the controller to it. Only what the profile holds is compared.
namespace ProfileComparison {

// Settings in field order, then the number slots in order.
QList<ProfileDifference> differences(const Profile &profile, const Settings &settings,
                                     const QList<QByteArray> &numberEntries);

// The command lines of the differences that have one, in the same order: what the preview
// shows and the run sends.
QList<QByteArray> commands(const QList<ProfileDifference> &differences);

// How many values the profile holds (fields and slots): the "out of" of a report.
int valueCount(const Profile &profile);

// Why the profile cannot be applied to a controller with this number list: a slot the list
// does not have ("number=" would write past the controller's list). Empty when it can be.
QString refusal(const Profile &profile, const QList<QByteArray> &numberEntries);

} // namespace ProfileComparison
