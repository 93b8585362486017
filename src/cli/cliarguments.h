// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// The command line of quellnode-cli, read into what to do: the command, the ports, the files.
// Nothing is opened or read here but the --ports file; a usage error comes back as text for
// the user (exit code 2), and nothing is sent anywhere.
struct CliArguments
{
    enum class Command
    {
        Ports,
        Read,
        Save,
        Compare,
        Apply,
    };

    enum class Outcome
    {
        Run,
        ShowHelp,
        ShowVersion,
        UsageError,
    };

    Outcome outcome = Outcome::Run;
    QString message; // the help text, or why the command line is refused

    Command command = Command::Ports;
    QStringList ports; // as the user named them, in order, each once
    QString profilePath; // compare, apply
    QString jsonPath;    // read, compare, apply: the report as JSON
    bool jsonToStdout = false; // ports --json
    QString outPath;     // save
    QString codeFile;
    bool dryRun = false;
    int answerTimeoutMs = 5000;

    // Reads the arguments after the program name (and the --ports file they name).
    static CliArguments parse(const QStringList &arguments);

    // One port a line; blank lines and lines starting with # are skipped.
    static QStringList portsOf(const QString &text);

    static QString commandName(Command command);

    // Why a file cannot be written at path (its folder is missing or not writable, or it is
    // a folder); empty when it can.
    static QString unwritable(const QString &path);
};
