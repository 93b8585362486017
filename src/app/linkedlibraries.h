// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A library the programs are built with or link, as the About window names it and as the
// package's copyright file lists it. The About window and the copyright file are both made
// from linkedLibraries(), so that naming a new library is one entry here.
struct LinkedLibrary
{
    QString name;
    QString author;        // empty: the About window shows no author line for it
    QString licence;       // as the About window words it, after "Licencja: "
    QString use;           // what the programs use it for, for the copyright file
    QString debianLicence; // as the library's own Debian copyright file names it
    QStringList debianPackages;
    // The shared objects of it that a program may link, by the name before ".so"
    // ("libQt6Charts"); empty for what is used only while building.
    QStringList sharedObjects;
};

// In the About window's order: the serial component, the development environment and its
// libraries first, then every other library linked.
QList<LinkedLibrary> linkedLibraries();

// The About window's licence list: one block a library (name, "Author: " line where there is
// an author, "Licencja: " line), the blocks parted by an empty line.
QStringList licenceLines();

// The C library and the C++ runtime, by the name before ".so". They come with the compiler
// and the operating system (System Libraries in the sense of the GNU GPL), so the About
// window does not list them.
QStringList systemSharedObjects();

// The library that a shared object name ("libQt6Core.so.6") belongs to: its index in
// linkedLibraries(), or -1.
int libraryOfSharedObject(const QString &soname);
