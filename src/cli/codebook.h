// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The controllers' authorization codes for one run. They never come from the command line,
// where ps and the shell's history would show them, but from a file, the environment or the
// terminal, and they are never printed.
//
// A code file holds either one code for every port (a line with the code alone), or lines
// "PORT CODE", the port named as on the command line; a line with a code alone beside them
// is the code of the ports not listed. Blank lines and lines starting with # are skipped.
class CodeBook
{
public:
    // The file's text read into codes; on failure empty, with the reason in error.
    static std::optional<CodeBook> parse(QByteArrayView text, QString *error);
    // One code for every port.
    static CodeBook common(const QByteArray &code);

    // The code for a port, matched by the device it names; none when the book has none.
    std::optional<QByteArray> codeFor(const QString &port) const;
    bool isEmpty() const { return !m_common && m_byDevice.isEmpty(); }

    // The ports the book names that are not among ports: a typing error, most likely.
    QStringList portsNotIn(const QStringList &ports) const;

    // Why a code cannot be sent as it is (a control byte: a line break would send what
    // follows it as a command of its own); empty when it can.
    static QString problem(QByteArrayView code);

    // Whether users other than the owner may read the file: then the run warns.
    static bool readableByOthers(const QString &path);

    // The environment variable that may hold the code.
    static constexpr char EnvironmentVariable[] = "QUELLNODE_CODE";

private:
    std::optional<QByteArray> m_common;
    QMap<QString, QByteArray> m_byDevice;
    QMap<QString, QString> m_portNames; // device -> the port as the file names it
};
