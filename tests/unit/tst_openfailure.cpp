// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/openfailure.h"
#include "link/seriallink.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const PortInfo Usb{QStringLiteral("ttyUSB0"),
                   QStringLiteral("/dev/ttyUSB0"),
                   QStringLiteral("CP2102 USB to UART Bridge Controller"),
                   QStringLiteral("Silicon Labs"),
                   QStringLiteral("0001"),
                   QString()};
const PortInfo BuiltIn{QStringLiteral("ttyS0"),
                       QStringLiteral("/dev/ttyS0"),
                       QString(),
                       QString(),
                       QString(),
                       QString()};

// A pseudo-terminal standing in for an adapter's device node; closed with the test.
struct Pty
{
    int master = -1;
    int slave = -1;
    QString path;

    bool open()
    {
        char name[64];
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        path = QString::fromLocal8Bit(name);
        return true;
    }
    ~Pty()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
};

// The open error a user gets, opened through the link as the tool does: as "nobody" when
// asNobody, in a child process that gives up root first (the tests run as root, whom device
// permissions and exclusive access do not stop).
QString openError(const QString &portName, bool asNobody, const QList<PortInfo> &present = {})
{
    const auto attempt = [&] {
        SerialLink link;
        link.setPortSource([present] { return present; });
        return link.open(portName) ? QStringLiteral("opened") : link.openErrorMessage();
    };
    if (!asNobody || ::geteuid() != 0)
        return attempt();
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return QStringLiteral("this test needs the user nobody");
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return QStringLiteral("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        const QByteArray text = attempt().toUtf8();
        const bool written =
            ::write(pipeEnds[1], text.constData(), size_t(text.size())) == ssize_t(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child as nobody failed");
    return QString::fromUtf8(text);
}

// Another program (of the same user) that opens the device and holds it until released.
struct Holder
{
    pid_t pid = -1;
    int release = -1;

    bool start(const QString &path)
    {
        int ready[2];
        int wait[2];
        if (::pipe(ready) != 0 || ::pipe(wait) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(wait[1]); // so that the test closing its end releases us
            SerialLink link;
            const char opened = link.open(path) ? '1' : '0';
            char byte;
            const bool told = ::write(ready[1], &opened, 1) == 1;
            const bool released = ::read(wait[0], &byte, 1) >= 0;
            // Closed as a program closes it: _exit() runs no destructor, and a pseudo-terminal
            // left exclusive stays so while its master is open (root alone may still open it).
            link.close();
            ::_exit(told && released ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(wait[0]);
        release = wait[1];
        char opened = '0';
        const bool told = ::read(ready[0], &opened, 1) == 1;
        ::close(ready[0]);
        return pid > 0 && told && opened == '1';
    }
    bool stop()
    {
        if (pid <= 0)
            return false;
        ::close(release);
        int status = 0;
        const bool ended = ::waitpid(pid, &status, 0) == pid;
        pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // A failed comparison leaves the test function early: the holder still goes.
    ~Holder() { stop(); }
};

} // namespace

// Why an open failed, told from real devices: a path that is not there, a node the user may
// not open, a port another program holds, and a node that is no serial port.
class TestOpenFailure : public QObject
{
    Q_OBJECT

private slots:
    void missingDeviceNamesThosePresent_data();
    void missingDeviceNamesThosePresent();
    void forbiddenDeviceTellsTheFix_data();
    void forbiddenDeviceTellsTheFix();
    void portHeldElsewhereIsBusy_data();
    void portHeldElsewhereIsBusy();
    void otherFailureGivesTheSystemsReason();
};

void TestOpenFailure::missingDeviceNamesThosePresent_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<PortInfo>>("present");
    QTest::addColumn<QString>("below");

    QTest::newRow("no serial device at all")
        << "ttyQuellnodeGone0"
        << "/dev/ttyQuellnodeGone0" << QList<PortInfo>{}
        << "Urządzenie /dev/ttyQuellnodeGone0 nie istnieje. W tym komputerze nie ma żadnego portu "
           "szeregowego: sprawdź, czy adapter jest podłączony.";
    QTest::newRow("adapter under another name")
        << "/dev/quellnode-no-such-device"
        << "/dev/quellnode-no-such-device" << QList<PortInfo>{BuiltIn, Usb}
        << "Urządzenie /dev/quellnode-no-such-device nie istnieje. Porty szeregowe obecne w tym "
           "komputerze: ttyS0, ttyUSB0 (CP2102 USB to UART Bridge Controller).";
}

void TestOpenFailure::missingDeviceNamesThosePresent()
{
    QFETCH(QString, portName);
    QFETCH(QString, path);
    QFETCH(QList<PortInfo>, present);
    QFETCH(QString, below);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(openError(portName, false, present), "Could not open device " + path + "\n" + below);
}

void TestOpenFailure::forbiddenDeviceTellsTheFix_data()
{
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("below");

    QTest::newRow("group dialout may use it, as udev sets an adapter up")
        << "dialout" << 0660
        << "Użytkownik nobody nie ma uprawnień do otwarcia urządzenia %1 (właściciel root, "
           "grupa dialout). Dostęp mają członkowie grupy dialout. Dodaj do niej użytkownika "
           "poleceniem:\n    sudo usermod -aG dialout nobody\na potem wyloguj się i zaloguj "
           "ponownie.";
    QTest::newRow("only its owner may use it")
        << "root" << 0600
        << "Użytkownik nobody nie ma uprawnień do otwarcia urządzenia %1 (właściciel root, "
           "grupa root). Ani ta grupa, ani pozostali użytkownicy nie mogą go otwierać; "
           "uprawnienia do niego może zmienić administrator.";
}

void TestOpenFailure::forbiddenDeviceTellsTheFix()
{
    QFETCH(QString, groupName);
    QFETCH(int, mode);
    QFETCH(QString, below);
    if (::geteuid() != 0)
        QSKIP("giving the device to root and a group of its own needs root");
    Pty pty;
    QVERIFY(pty.open());
    const struct group *owners = ::getgrnam(groupName.toLocal8Bit().constData());
    QVERIFY2(owners, qPrintable("this test needs the group " + groupName));
    const QByteArray node = QFile::encodeName(pty.path);
    QVERIFY(::chown(node.constData(), 0, owners->gr_gid) == 0);
    QVERIFY(::chmod(node.constData(), mode_t(mode)) == 0);
    QCOMPARE(openError(pty.path, true),
             "Could not open device " + pty.path + "\n" + below.arg(pty.path));
}

void TestOpenFailure::portHeldElsewhereIsBusy_data()
{
    QTest::addColumn<bool>("sameUser");
    QTest::addColumn<QString>("below");

    QTest::newRow("held by a program of another user, who cannot be named")
        << false
        << "Urządzenie %1 jest już otwarte przez inny program, a port szeregowy może mieć naraz "
           "tylko jednego użytkownika. Zamknij tamten program (terminal szeregowy, drugie okno "
           "tego narzędzia) i spróbuj ponownie.";
    QTest::newRow("held by another program of the same user, named")
        << true
        << "Urządzenie %1 jest już otwarte przez inny program: tst_openfailure (PID %2). Port "
           "szeregowy może mieć naraz tylko jednego użytkownika; zamknij tamten program i "
           "spróbuj ponownie.";
}

// Another program has the port open; the user may use the device, yet cannot open it now. The
// program is named where the user may look at its open files.
void TestOpenFailure::portHeldElsewhereIsBusy()
{
    QFETCH(bool, sameUser);
    QFETCH(QString, below);
    Pty pty;
    QVERIFY(pty.open());
    QVERIFY(::chmod(QFile::encodeName(pty.path).constData(), 0666) == 0);
    // Our own end of the pair holds the slave open as well: only the holder is to be named.
    ::close(pty.slave);
    pty.slave = -1;
    const QString firstLine = "Could not open device " + pty.path + "\n";
    if (sameUser) {
        Holder holder;
        QVERIFY(holder.start(pty.path));
        const pid_t holderPid = holder.pid;
        QCOMPARE(openError(pty.path, false), firstLine + below.arg(pty.path).arg(holderPid));
        QVERIFY(holder.stop());
        QCOMPARE(openError(pty.path, false), "opened");
    } else {
        if (::geteuid() != 0)
            QSKIP("opening the port as another user (nobody) needs root");
        // This test, as root, holds it; the user nobody may not see root's open files.
        SerialLink holder;
        QVERIFY(holder.open(pty.path));
        QCOMPARE(openError(pty.path, true), firstLine + below.arg(pty.path));
        holder.close();
        QCOMPARE(openError(pty.path, true), "opened");
    }
}

void TestOpenFailure::otherFailureGivesTheSystemsReason()
{
    SerialLink link;
    QVERIFY(!link.open("/dev/null"));
    QCOMPARE(OpenFailure::cause("/dev/null", QSerialPort::UnknownError), OpenFailure::Cause::Other);
    QVERIFY2(link.openErrorMessage().startsWith(
                 "Could not open device /dev/null\nPowód podany przez system: "),
             qPrintable(link.openErrorMessage()));
}

QTEST_GUILESS_MAIN(TestOpenFailure)
#include "tst_openfailure.moc"
