// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "openfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace OpenFailure {

namespace {

// getpwuid returns a pointer into storage that its next call may overwrite, so the name is copied
// into a QString before anything else runs; forbidden() depends on this when it looks up two users
// in a row. A uid with no entry in the user database is shown as its decimal number.
QString userName(uid_t uid)
{
    if (const passwd *entry = ::getpwuid(uid))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(uid);
}

// As in userName(), the entry is copied out at once, and a gid the database does not know, say
// 1234, becomes the text "1234".
QString groupName(gid_t gid)
{
    if (const group *entry = ::getgrgid(gid))
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(gid);
}

// Whether this process counts as a member of the group now (its own groups, fixed at login).
bool processInGroup(gid_t gid)
{
    // The effective group is compared on its own because getgroups need not include it in its
    // list.
    if (::getegid() == gid)
        return true;
    // With size 0, getgroups writes nothing and returns how many supplementary groups there are.
    // Both 0 and the error value -1 mean there is nothing to search.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // If this second call fails, got is -1, the loop does not run and the answer is false.
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == gid)
            return true;
    return false;
}

// Whether the user database makes the user a member of the group: true after usermod, even
// before the user has logged in again.
bool userInGroup(uid_t uid, gid_t gid)
{
    const passwd *user = ::getpwuid(uid);
    if (!user)
        return false;
    // The primary group comes from the passwd entry, and the group's own member list may not name
    // the user.
    if (user->pw_gid == gid)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, getgrouplist returns a negative value and puts the size it
    // needs in count. A user in 80 groups fails with 64, the vector grows to 80 and the second
    // call fits. On success count is the number of groups found, which is why the loop below stops
    // there and not at the vector's size.
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    for (int i = 0; i < count; ++i)
        if (groups[size_t(i)] == gid)
            return true;
    return false;
}

// Builds the sentence that follows a missing device, so that the user can pick a port that does
// exist. A port without a description is listed by its bare name, which avoids empty brackets.
QString presentList(const QList<PortInfo> &present)
{
    if (present.isEmpty())
        return QStringLiteral("W tym komputerze nie ma żadnego portu szeregowego: sprawdź, czy "
                              "adapter jest podłączony.");
    QStringList names;
    for (const PortInfo &port : present)
        names << (port.description.isEmpty()
                      ? port.name
                      : QStringLiteral("%1 (%2)").arg(port.name, port.description));
    return QStringLiteral("Porty szeregowe obecne w tym komputerze: %1.")
        .arg(names.join(QStringLiteral(", ")));
}

// Chooses the advice from the node's mode and group: ask the administrator, log in again, or join
// the group. The order matters, since advice about the group is useful only once the mode shows
// that the group has access.
QString forbidden(const QString &devicePath)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(devicePath).constData(), &st) != 0)
        return QStringLiteral("Nie masz uprawnień do otwarcia urządzenia %1.").arg(devicePath);
    const uid_t me = ::geteuid();
    const QString user = userName(me);
    const QString group = groupName(st.st_gid);
    // One arg() call with all four values replaces the markers in a single pass, so a "%" sequence
    // inside a path or name is not taken for a marker.
    QString text = QStringLiteral("Użytkownik %1 nie ma uprawnień do otwarcia urządzenia %2 "
                                  "(właściciel %3, grupa %4).")
                       .arg(user, devicePath, userName(st.st_uid), group);
    // Both bits are required because the port is used for reading and writing. Mode 0660 leaves
    // 0060 and passes; mode 0640 leaves 0040 and does not. Group 0 is excluded as well, so that
    // nobody is told to join root's group.
    const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (!groupMayUse || st.st_gid == 0)
        return text + QStringLiteral(" Ani ta grupa, ani pozostali użytkownicy nie mogą go "
                                     "otwierać; uprawnienia do niego może zmienić "
                                     "administrator.");
    // The user database and the running process disagree: the membership was added after this
    // session took its groups, and only a new login picks it up.
    if (userInGroup(me, st.st_gid) && !processInGroup(st.st_gid))
        return text + QStringLiteral(" Użytkownik należy już do grupy %1, ale ta sesja "
                                     "powstała wcześniej: wyloguj się i zaloguj ponownie.")
                          .arg(group);
    return text + QStringLiteral(" Dostęp mają członkowie grupy %1. Dodaj do niej użytkownika "
                                 "poleceniem:\n    sudo usermod -aG %1 %2\na potem wyloguj się "
                                 "i zaloguj ponownie.")
                      .arg(group, user);
}

// The other programs that have the device open, as "name (PID n)", found the way fuser finds
// them: through the open descriptors under /proc. Those of other users are not readable; then
// the list is empty and the message names no program.
QStringList holders(const QString &devicePath)
{
    // The links under /proc name the real node, so an alias such as a symbolic link in /dev has to
    // be resolved before comparing. The result is empty when the path does not exist.
    const QString device = QFileInfo(devicePath).canonicalFilePath();
    QStringList found;
    if (device.isEmpty())
        return found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        // toInt must run first, as it sets isPid. An entry such as "self" gives 0 with isPid false
        // and is skipped, and so is this process.
        if (pid.toInt(&isPid) == int(::getpid()) || !isPid)
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        // QDir::System lets through entries that lead to devices. A directory that may not be read
        // yields an empty list, and the process is passed over.
        const QStringList entries = fds.entryList(QDir::System | QDir::NoDotAndDotDot);
        const bool holds = std::any_of(entries.begin(), entries.end(), [&](const QString &fd) {
            return QFileInfo(fds.filePath(fd)).symLinkTarget() == device;
        });
        if (!holds)
            continue;
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        // The process may have ended since its descriptors were read; it is then listed as "?"
        // with its PID.
        const QString name = comm.open(QIODevice::ReadOnly)
                                 ? QString::fromLocal8Bit(comm.readAll().trimmed())
                                 : QStringLiteral("?");
        found << QStringLiteral("%1 (PID %2)").arg(name, pid);
    }
    return found;
}

} // namespace

// Works out the cause by examining the node again after the failed open. The tests run from the
// most basic obstacle upward: existence, then permission, then use by another program. Busy can be
// concluded from Qt's PermissionError only because a plain denial has already been ruled out.
Cause cause(const QString &devicePath, QSerialPort::SerialPortError error)
{
    const QByteArray path = QFile::encodeName(devicePath);
    struct stat st
    {
    };
    if (error == QSerialPort::DeviceNotFoundError ||
        (::stat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)))
        return Cause::Missing;
    // AT_EACCESS checks with the effective ids, the ones open() itself uses; plain access() would
    // check the real ones. errno is meaningful only after a failure, hence the test of mayUse
    // before it.
    const bool mayUse = ::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0;
    if (!mayUse && errno == EACCES)
        return Cause::Forbidden;
    // The user may open the node, yet Qt refused: its lock file or the exclusive access of
    // the program that holds the port.
    if (error == QSerialPort::PermissionError)
        return Cause::Busy;
    return Cause::Other;
}

// Only a missing device needs the list in present, and only the last case quotes systemText; the
// other causes get advice of their own.
QString explanation(const QString &devicePath, QSerialPort::SerialPortError error,
                    const QString &systemText, const QList<PortInfo> &present)
{
    switch (cause(devicePath, error)) {
    case Cause::Missing:
        return QStringLiteral("Urządzenie %1 nie istnieje. ").arg(devicePath) +
               presentList(present);
    case Cause::Forbidden:
        return forbidden(devicePath);
    case Cause::Busy: {
        // An empty list does not prove the port is free, as other users' processes may be hidden,
        // so the message below still says it is in use but names no program.
        const QStringList programs = holders(devicePath);
        if (!programs.isEmpty())
            return QStringLiteral("Urządzenie %1 jest już otwarte przez inny program: %2. Port "
                                  "szeregowy może mieć naraz tylko jednego użytkownika; zamknij "
                                  "tamten program i spróbuj ponownie.")
                .arg(devicePath, programs.join(QStringLiteral(", ")));
        return QStringLiteral("Urządzenie %1 jest już otwarte przez inny program, a port "
                              "szeregowy może mieć naraz tylko jednego użytkownika. Zamknij "
                              "tamten program (terminal szeregowy, drugie okno tego narzędzia) "
                              "i spróbuj ponownie.")
            .arg(devicePath);
    }
    case Cause::Other:
        break;
    }
    return QStringLiteral("Powód podany przez system: %1.").arg(systemText);
}

QString networkExplanation(const NetworkAddress &address, NetworkPort::Failure failure,
                           const QString &detail, int timeoutMs)
{
    // The arg() overload that takes several values at once accepts only strings, so the number is
    // converted beforehand.
    const QString port = QString::number(address.port);
    switch (failure) {
    case NetworkPort::Failure::HostNotFound:
        return QStringLiteral("Nie znaleziono komputera %1 (%2): sprawdź nazwę bramki albo "
                              "wpisz jej adres IP.")
            .arg(address.host, detail);
    case NetworkPort::Failure::Refused:
        return QStringLiteral("Komputer %1 odrzucił połączenie na porcie %2: czy ser2net "
                              "działa? czy port jest właściwy?")
            .arg(address.host, port);
    // Each arg() call fills the lowest markers left: host and port take %1 and %2, the seconds %3,
    // the TLS hint %4. Dividing by 1000.0 keeps fractions, so 2500 ms reads 2.5 and 5000 ms reads
    // 5. Without TLS an empty string removes %4 from the text.
    case NetworkPort::Failure::TimedOut:
        return QStringLiteral("Brak odpowiedzi od %1, port %2, w ciągu %3 s: sprawdź, czy bramka "
                              "jest włączona i osiągalna w sieci, a dla rfc2217:// także czy "
                              "ser2net udostępnia ten port jako telnet(rfc2217).%4")
            .arg(address.host, port)
            .arg(timeoutMs / 1000.0)
            .arg(address.tls ? QStringLiteral(" Dla nazwy z „+ssl” ser2net musi mieć dla tego "
                                              "portu warstwę ssl.")
                             : QString());
    case NetworkPort::Failure::SettingsRefused:
        return QStringLiteral("Serwer %1, port %2, nie przyjął ustawień portu szeregowego (115200 "
                              "bodów, 8 bitów danych, bez parzystości, 1 bit stopu, bez kontroli "
                              "przepływu): %3. Sprawdź konfigurację ser2net.")
            .arg(address.host, port, detail);
    case NetworkPort::Failure::Certificate:
        return QStringLiteral("Połączenie TLS z %1, port %2, odrzucone: %3. Sprawdź, czy "
                              "certyfikat bramki podpisał urząd certyfikacji zaufany w tym "
                              "komputerze i czy jest wystawiony dla nazwy albo adresu z nazwy "
                              "portu.")
            .arg(address.host, port, detail);
    case NetworkPort::Failure::NotTls:
        return QStringLiteral("Serwer %1, port %2, nie odpowiedział po TLS (%3): czy ser2net ma "
                              "dla tego portu warstwę ssl? Bez niej wpisz nazwę bez „+ssl”.")
            .arg(address.host, port, detail);
    // None shares the general sentence with Other, so each value of Failure yields a text.
    case NetworkPort::Failure::None:
    case NetworkPort::Failure::Other:
        break;
    }
    return QStringLiteral("Nie połączono z %1, port %2: %3.").arg(address.host, port, detail);
}

// The name is quoted back as it was given, since it could not be split into host and port. The
// brackets in the IPv6 example keep the colons of ::1 apart from the one before port 4001.
QString malformedAddress(const QString &portName)
{
    return QStringLiteral("„%1” nie jest poprawnym adresem portu w sieci. Wpisz "
                          "rfc2217://KOMPUTER:PORT albo tcp://KOMPUTER:PORT, przez TLS "
                          "rfc2217+ssl://KOMPUTER:PORT albo tcp+ssl://KOMPUTER:PORT (adres IPv6 "
                          "w nawiasach kwadratowych, np. tcp://[::1]:4001).")
        .arg(portName);
}

} // namespace OpenFailure
