// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "clireport.h"

#include "profiles/profilefile.h"
#include "profiles/secrets.h"
#include "profiles/shownbytes.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Result = ControllerSession::Result;

// Turns sessions into the text tables, per-port details and JSON that the user gets, and into the
// exit code. The helpers at the top format single values: setting values, profile commands and
// both sides of a difference go through Secrets or secretFree() before they become text or JSON,
// so new output should use these helpers rather than the raw bytes. Text and JSON are built
// separately from the same session getters, so a new result or restore kind has to be handled in
// both. Nothing here changes a session or keeps state between calls.
QString shown(QByteArrayView bytes)
{
    return ShownBytes::text(bytes);
}

QString shownSetting(SettingsField field, QByteArrayView value)
{
    return ShownBytes::text(Secrets::shownSetting(field, value));
}

// Gives a difference's value in a form fit to show. Only a settings field can be masked; a
// difference without a field is a number slot, whose value passes through as it is. A missing
// value becomes an empty array, so a caller that must tell missing from empty has to test the
// optional first.
QByteArray secretFree(const ProfileDifference &difference, const std::optional<QByteArray> &value)
{
    if (!value)
        return QByteArray();
    return difference.field ? Secrets::shownSetting(*difference.field, *value) : *value;
}

// Builds one line from the controller's value, the profile's value and what restores it. „(brak)”
// stands for a value the controller did not give, while an empty one still gets its quotes.
QString differenceLine(const ProfileDifference &difference)
{
    const std::optional<QByteArray> now = difference.controllerValue;
    const QString controller =
        now ? QStringLiteral("„%1”").arg(shown(secretFree(difference, now)))
            : QStringLiteral("(brak)");
    QString restore = difference.restoreText();
    // For a command the text is built here from the masked command instead of restoreText(), since
    // the command can carry the profile's value.
    if (difference.derivation.restore == Restore::Command)
        restore = shown(Secrets::shownCommand(difference.derivation.command));
    return QStringLiteral("  %1: sterownik %2, profil „%3” → %4")
        .arg(difference.name(), controller,
             shown(secretFree(difference, difference.profileValue)), restore);
}

QString padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

QString stepText(const ControllerSession &session)
{
    return QStringLiteral("%1/%2").arg(session.step()).arg(session.stepCount());
}

QJsonValue jsonBytes(QByteArrayView bytes)
{
    return ProfileFile::encodeValue(bytes);
}

QJsonObject jsonDifference(const ProfileDifference &difference)
{
    QJsonObject object;
    if (difference.field)
        object[QStringLiteral("field")] = QLatin1String(Settings::name(*difference.field));
    else
        object[QStringLiteral("slot")] = difference.slot;
    // null means the controller gave no value; an empty value is still encoded, so a reader can
    // tell the two apart.
    object[QStringLiteral("controller")] =
        difference.controllerValue ? jsonBytes(secretFree(difference, difference.controllerValue))
                                   : QJsonValue();
    object[QStringLiteral("profile")] = jsonBytes(secretFree(difference, difference.profileValue));
    switch (difference.derivation.restore) {
    case Restore::Command:
        object[QStringLiteral("restore")] = QStringLiteral("command");
        object[QStringLiteral("command")] =
            jsonBytes(Secrets::shownCommand(difference.derivation.command));
        break;
    case Restore::ByHand:
        object[QStringLiteral("restore")] = QStringLiteral("by-hand");
        break;
    case Restore::Informative:
        object[QStringLiteral("restore")] = QStringLiteral("informative");
        break;
    case Restore::Secret:
        object[QStringLiteral("restore")] = QStringLiteral("secret");
        break;
    }
    return object;
}

QJsonArray jsonDifferences(const QList<ProfileDifference> &differences)
{
    QJsonArray array;
    for (const ProfileDifference &difference : differences)
        array.append(jsonDifference(difference));
    return array;
}

// True only for an apply meant to send lines. A dry run leaves the controller as it was, so its
// differences are reported like those of a compare.
bool isApplyRun(const CliArguments &arguments)
{
    return arguments.command == CliArguments::Command::Apply && !arguments.dryRun;
}

} // namespace

namespace CliReport {

// A port that differs after an apply is „nadal różny”, while after a compare or a dry run the same
// result is „różny”. The switch has no default, so a compiler that checks enum switches can point
// at a missing case; the empty string is for a value outside the enum.
QString resultText(const ControllerSession &session, const CliArguments &arguments)
{
    switch (session.result()) {
    case Result::Running:
        return QStringLiteral("w toku");
    case Result::Read:
        return QStringLiteral("odczytano");
    case Result::Saved:
        return QStringLiteral("zapisano");
    case Result::Matched:
        return QStringLiteral("zgodny");
    case Result::Differs:
        return isApplyRun(arguments) ? QStringLiteral("nadal różny") : QStringLiteral("różny");
    case Result::Failed:
        return QStringLiteral("błąd");
    }
    return QString();
}

// Follows resultText() case by case, with keys that do not depend on the language shown to the
// user. A new result needs a case in both.
QString resultKey(const ControllerSession &session, const CliArguments &arguments)
{
    switch (session.result()) {
    case Result::Running:
        return QStringLiteral("running");
    case Result::Read:
        return QStringLiteral("read");
    case Result::Saved:
        return QStringLiteral("saved");
    case Result::Matched:
        return QStringLiteral("matched");
    case Result::Differs:
        return isApplyRun(arguments) ? QStringLiteral("still-differs")
                                     : QStringLiteral("differs");
    case Result::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

// Goes over the sessions twice: once to find the widest port and result, then to print with those
// widths. The starting widths 4 and 5 are the lengths of the headings „Port” and „Wynik”, so the
// headings fit even when the values are shorter.
QString table(const QList<const ControllerSession *> &sessions, const CliArguments &arguments)
{
    int portWidth = 4;
    int resultWidth = 5;
    for (const ControllerSession *session : sessions) {
        portWidth = std::max(portWidth, int(session->port().size()));
        resultWidth = std::max(resultWidth, int(resultText(*session, arguments).size()));
    }
    QString text = QStringLiteral("%1  %2  %3  %4\n")
                       .arg(padded(QStringLiteral("Port"), portWidth),
                            padded(QStringLiteral("Wynik"), resultWidth),
                            padded(QStringLiteral("Kroki"), 7), QStringLiteral("Szczegóły"));
    for (const ControllerSession *session : sessions) {
        // A reason over several lines (an open error) is indented under its column.
        QString why = session->why();
        // The indent is the three column widths, 7 being the steps column, plus 6 for the three
        // gaps of two spaces. With only the port ttyUSB0 and the result „zgodny” that is 7 + 6 + 7
        // + 6 = 26 spaces.
        why.replace(QLatin1Char('\n'),
                    QLatin1Char('\n') + QString(portWidth + resultWidth + 7 + 6, QLatin1Char(' ')));
        text += QStringLiteral("%1  %2  %3  %4\n")
                    .arg(padded(session->port(), portWidth),
                         padded(resultText(*session, arguments), resultWidth),
                         padded(stepText(*session), 7), why);
    }
    return text;
}

// Each command shows its own part of the session. An empty string means there is nothing to
// report, which is why the early returns drop the heading as well.
QString details(const ControllerSession &session, const CliArguments &arguments)
{
    QString text;
    const QString head = QStringLiteral("== %1 (%2) ==\n").arg(session.port(), session.devicePath());
    switch (arguments.command) {
    case CliArguments::Command::Read:
        if (!session.haveSettings())
            return QString();
        text = head;
        for (const SettingsFieldInfo &info : SettingsFields)
            text += QStringLiteral("%1 %2\n")
                        .arg(padded(QLatin1String(info.name), 14),
                             shownSetting(info.field, session.settings().view(info.field)));
        if (session.haveNumbers()) {
            text += QStringLiteral("Numery:\n");
            for (int i = 0; i < session.numbers().size(); ++i)
                text += QStringLiteral("  %1 %2\n")
                            .arg(i + 1, 2)
                            .arg(shown(session.numbers().at(i)));
        }
        return text;
    case CliArguments::Command::Compare:
        if (session.before().isEmpty())
            return QString();
        text = head + QStringLiteral("Różnice:\n");
        for (const ProfileDifference &difference : session.before())
            text += differenceLine(difference) + QLatin1Char('\n');
        return text;
    case CliArguments::Command::Apply:
        // Both are empty when the port matched, and when the session ended before the comparison,
        // as a refused apply does.
        if (session.planned().isEmpty() && session.before().isEmpty())
            return QString();
        text = head;
        // A dry run never reaches the sending phase, so it lists the planned lines and then the
        // differences no command covers.
        if (arguments.dryRun) {
            text += QStringLiteral("Wiersze do wysłania: %1\n").arg(session.planned().size());
            for (const QByteArray &line : session.planned())
                text += QStringLiteral("  %1\n").arg(shown(Secrets::shownCommand(line)));
            QString byHand;
            for (const ProfileDifference &difference : session.before()) {
                if (difference.derivation.restore != Restore::Command)
                    byHand += differenceLine(difference) + QLatin1Char('\n');
            }
            if (!byHand.isEmpty())
                text += QStringLiteral("Bez polecenia:\n") + byHand;
            return text;
        }
        if (session.result() == Result::Failed) {
            // Which of the profile's lines went out, and what each got back.
            const QList<ControllerSession::Exchange> &exchanges = session.exchanges();
            QString sent;
            int count = 0;
            for (const ControllerSession::Exchange &exchange : exchanges) {
                // The login and the reads are skipped, so the count is set against the planned
                // lines alone. A line counts once it went out, answered or not: two lines out of
                // five planned give „2 z 5”.
                if (exchange.login || !session.planned().contains(exchange.line))
                    continue;
                ++count;
                sent += QStringLiteral("  %1 → %2\n")
                            .arg(shown(Secrets::shownCommand(exchange.line)),
                                 exchange.answer ? QStringLiteral("„%1”").arg(shown(*exchange.answer))
                                                 : QStringLiteral("(bez odpowiedzi)"));
            }
            text += QStringLiteral("Wysłane wiersze profilu: %1 z %2\n")
                        .arg(count)
                        .arg(session.planned().size()) +
                    sent;
            return text;
        }
        // After the lines were sent the session reads and compares again. When nothing could be
        // sent, after() is a copy of before(), so those differences are listed here too.
        if (session.after().isEmpty())
            return QString();
        text += QStringLiteral("Nadal różne:\n");
        for (const ProfileDifference &difference : session.after())
            text += differenceLine(difference) + QLatin1Char('\n');
        return text;
    case CliArguments::Command::Ports:
    case CliArguments::Command::Save:
        break;
    }
    return text;
}

// Puts one object per session under ports, in the order given, next to the facts of the whole run.
// Entries the run did not get to are either null or left out, so a reader should test for both.
QJsonDocument json(const QList<const ControllerSession *> &sessions,
                   const CliArguments &arguments)
{
    QJsonArray ports;
    for (const ControllerSession *session : sessions) {
        QJsonObject port;
        port[QStringLiteral("port")] = session->port();
        port[QStringLiteral("path")] = session->devicePath();
        port[QStringLiteral("VERSION")] =
            session->haveSettings() ? jsonBytes(session->settings().view(SettingsField::VERSION))
                                    : QJsonValue();
        port[QStringLiteral("result")] = resultKey(*session, arguments);
        port[QStringLiteral("why")] = session->why();
        if (session->result() == Result::Failed)
            port[QStringLiteral("failure")] = ControllerSession::failureKey(session->failure());
        port[QStringLiteral("steps")] = session->step();
        port[QStringLiteral("stepCount")] = session->stepCount();

        QJsonArray exchanges;
        for (const ControllerSession::Exchange &exchange : session->exchanges()) {
            QJsonObject entry;
            // A login entry is written as the mask without looking at its line, and only such an
            // entry has a login key.
            entry[QStringLiteral("line")] = exchange.login
                                                ? QJsonValue(QLatin1String(Secrets::Mask))
                                                : jsonBytes(Secrets::shownCommand(exchange.line));
            if (exchange.login)
                entry[QStringLiteral("login")] = true;
            // null marks a line that got no answer, as opposed to an empty answer.
            entry[QStringLiteral("answer")] =
                exchange.answer ? jsonBytes(*exchange.answer) : QJsonValue();
            exchanges.append(entry);
        }
        port[QStringLiteral("exchanges")] = exchanges;

        if (arguments.command == CliArguments::Command::Read && session->haveSettings()) {
            QJsonObject settings;
            for (const SettingsFieldInfo &info : SettingsFields)
                settings[QLatin1String(info.name)] =
                    jsonBytes(Secrets::shownSetting(info.field, session->settings().view(info.field)));
            port[QStringLiteral("settings")] = settings;
        }
        if (arguments.command == CliArguments::Command::Read && session->haveNumbers()) {
            QJsonObject numbers;
            // Keys count from 1. They are strings and QJsonObject sorts them as such, so 10 comes
            // before 2 and a reader should go by the key, not the order.
            for (int i = 0; i < session->numbers().size(); ++i)
                numbers[QString::number(i + 1)] = jsonBytes(session->numbers().at(i));
            port[QStringLiteral("numbers")] = numbers;
        }
        const bool profileCommand = arguments.command == CliArguments::Command::Compare ||
                                    arguments.command == CliArguments::Command::Apply;
        // The comparison runs only once both the settings and the numbers are in, so with one of
        // them missing these entries would say nothing.
        if (profileCommand && session->haveSettings() && session->haveNumbers()) {
            QJsonArray planned;
            for (const QByteArray &line : session->planned())
                planned.append(jsonBytes(Secrets::shownCommand(line)));
            if (arguments.command == CliArguments::Command::Apply)
                port[QStringLiteral("lines")] = planned;
            port[QStringLiteral("differedBefore")] = jsonDifferences(session->before());
            // Unknown when an apply stopped before it read the controller back.
            port[QStringLiteral("stillDiffers")] = session->result() == Result::Failed
                                                       ? QJsonValue()
                                                       : QJsonValue(jsonDifferences(session->after()));
        }
        ports.append(port);
    }
    QJsonObject root;
    root[QStringLiteral("command")] = CliArguments::commandName(arguments.command);
    if (!arguments.profilePath.isEmpty())
        root[QStringLiteral("profile")] = arguments.profilePath;
    if (arguments.command == CliArguments::Command::Apply)
        root[QStringLiteral("dryRun")] = arguments.dryRun;
    root[QStringLiteral("exitCode")] = exitCode(sessions);
    root[QStringLiteral("ports")] = ports;
    return QJsonDocument(root);
}

QString portsText(const QList<PortInfo> &ports)
{
    if (ports.isEmpty())
        return QStringLiteral("Nie znaleziono portów szeregowych.\n");
    QString text;
    for (const PortInfo &port : ports) {
        text += QStringLiteral("%1  %2\n").arg(padded(port.name, 10), port.path);
        // Facts the system did not give are left out of the text, while portsJson() writes them as
        // empty strings.
        const auto fact = [&text](const QString &label, const QString &value) {
            if (!value.isEmpty())
                text += QStringLiteral("    %1: %2\n").arg(label, value);
        };
        fact(QStringLiteral("opis"), port.description);
        fact(QStringLiteral("producent"), port.manufacturer);
        fact(QStringLiteral("numer seryjny"), port.serialNumber);
        fact(QStringLiteral("stałe łącze"), port.stableLink);
    }
    return text;
}

QJsonDocument portsJson(const QList<PortInfo> &ports)
{
    QJsonArray array;
    for (const PortInfo &port : ports) {
        array.append(QJsonObject{{QStringLiteral("name"), port.name},
                                 {QStringLiteral("path"), port.path},
                                 {QStringLiteral("description"), port.description},
                                 {QStringLiteral("manufacturer"), port.manufacturer},
                                 {QStringLiteral("serialNumber"), port.serialNumber},
                                 {QStringLiteral("byId"), port.stableLink}});
    }
    return QJsonDocument(array);
}

// The first session that is not read, saved or matched decides, so a port that differs gives 1 for
// a compare or a dry run too, and so does one still running. An empty list gives 0.
int exitCode(const QList<const ControllerSession *> &sessions)
{
    for (const ControllerSession *session : sessions) {
        switch (session->result()) {
        case Result::Read:
        case Result::Saved:
        case Result::Matched:
            break;
        default:
            return 1;
        }
    }
    return 0;
}

} // namespace CliReport
