#include "link/seriallink.h"
#include "pseudoterminal.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port of 127.0.0.1 that takes connections (the kernel's backlog does) and never says a
// word: an open over RFC 2217 waits there for the answers to the settings.
class SilentListener
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    QString rfc2217Name() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_port); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// The program ending while a network open is still under way, run in a process of its own:
// the tool's window closes while the reconnect watch's try waits for a gateway.
int endWhileOpening(const QString &how)
{
    SilentListener silent;
    auto *link = new SerialLink;
    link->setNetworkTimeout(5000);
    if (!link->startOpen(silent.rfc2217Name()))
        return 3;
    QTimer::singleShot(200, qApp, [&] {
        if (how == QLatin1String("closed"))
            link->close();
        if (how != QLatin1String("kept"))
            delete link;
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

} // namespace

// A demanding service technician's ways with a network line: the program ending while an open
// waits, and a second open asked for while one waits.
class TestNetworkHostile : public QObject
{
    Q_OBJECT

private slots:
    void programEndsWhileAnOpenWaits_data();
    void programEndsWhileAnOpenWaits();
    void secondOpenWhileOneWaits_data();
    void secondOpenWhileOneWaits();
};

void TestNetworkHostile::programEndsWhileAnOpenWaits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("link closed, then deleted") << "closed";
    QTest::newRow("link deleted") << "deleted";
    QTest::newRow("link left to the end") << "kept";
}

void TestNetworkHostile::programEndsWhileAnOpenWaits()
{
    QFETCH(QString, how);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--end-while-opening"), how});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestNetworkHostile::secondOpenWhileOneWaits_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("a local port") << true;
    QTest::newRow("a network port, waiting") << false;
}

// open() waits for the gateway with the event loop running: a timer of the program (the
// reconnect watch's look for a lost adapter) may ask the link for another port meanwhile. The
// open under way keeps the link; the second is refused, and the link is left with one port.
void TestNetworkHostile::secondOpenWhileOneWaits()
{
    QFETCH(bool, local);
    PseudoTerminal pty;
    QString error;
    QVERIFY2(pty.open(&error), qPrintable(error));
    SilentListener silent;
    SilentListener other;
    SerialLink link;
    link.setNetworkTimeout(800);
    bool asked = false;
    bool secondOpened = true;
    QString secondError;
    QTimer::singleShot(100, this, [&] {
        asked = true;
        secondOpened = local ? link.open(pty.slavePath()) : link.startOpen(other.rfc2217Name());
        secondError = link.openErrorMessage();
    });
    QVERIFY(!link.open(silent.rfc2217Name()));
    QVERIFY(asked);
    QVERIFY(!secondOpened);
    QVERIFY2(secondError.startsWith("Could not open device "), qPrintable(secondError));
    // The first open's own outcome is what the link tells.
    const QString message = link.openErrorMessage();
    QVERIFY2(message.startsWith("Could not open device " + silent.rfc2217Name() + '\n'),
             qPrintable(message));
    QVERIFY2(message.contains("Brak odpowiedzi od 127.0.0.1"), qPrintable(message));
    QVERIFY(!link.isOpen());
    QVERIFY(!link.isOpening());
    // Nothing of the second try comes later either.
    QSignalSpy opened(&link, &SerialLink::opened);
    QSignalSpy failed(&link, &SerialLink::openFailed);
    QVERIFY(!failed.wait(1200));
    QCOMPARE(opened.count(), 0);
    QVERIFY(!link.isOpen());
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--end-while-opening") == 0) {
        QCoreApplication app(argc, argv);
        return endWhileOpening(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestNetworkHostile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networkhostile.moc"
