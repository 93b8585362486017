// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console/consoleview.h"
#include "console/framejoin.h"
#include "link/consolebuffer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

// A window with the console and a command line that holds the focus, as the main window has
// them: while text streams in, the command line's own paints wait for the console's frame,
// so that each frame is one paint pass; what the person types shows at once.
class TestFrameJoin : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;
    ConsoleBuffer m_buffer;
    ConsoleView *m_console = nullptr;
    QLineEdit *m_line = nullptr;
    FrameJoin *m_join = nullptr;
    int m_lineNumber = 0;

    // Which widgets each paint pass painted, one set a pass: a pass paints every dirty widget
    // in one go, and a call queued from inside it runs once it has ended.
    QList<QSet<QObject *>> m_passes;
    bool m_passOpen = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (!m_passOpen) {
                m_passOpen = true;
                m_passes.append(QSet<QObject *>());
                QMetaObject::invokeMethod(
                    this, [this] { m_passOpen = false; }, Qt::QueuedConnection);
            }
            m_passes.last().insert(watched);
        }
        return QObject::eventFilter(watched, event);
    }

    // A line of talk, shown at once: the console has just synced.
    void talk()
    {
        m_buffer.append("line " + QByteArray::number(++m_lineNumber) + " of the report\r\n");
        m_console->followEnd();
        m_console->showNow();
    }
    int linePaints() const
    {
        int count = 0;
        for (const QSet<QObject *> &pass : m_passes)
            count += pass.contains(m_line);
        return count;
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_console = new ConsoleView;
        m_console->setBuffer(&m_buffer);
        m_line = new QLineEdit;
        layout->addWidget(m_console);
        layout->addWidget(m_line);
        m_join = new FrameJoin(m_window.get(), m_console);
        m_window->resize(500, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::setActiveWindow(m_window.get());
        m_line->setFocus();
        QTRY_VERIFY(m_line->hasFocus());
        m_console->viewport()->installEventFilter(this);
        m_line->installEventFilter(this);
        m_passes.clear();
    }
    void cleanup()
    {
        m_window.reset();
        m_buffer.clear();
        QApplication::setCursorFlashTime(1000);
    }

    void caretBlinksWithTheConsolesFrames()
    {
        // A quick blink, so that many blinks fall between the frames of a short stream.
        QApplication::setCursorFlashTime(90);
        m_line->setFocus();
        QTimer frames;
        connect(&frames, &QTimer::timeout, this, &TestFrameJoin::talk);
        frames.start(ConsoleView::kLatestSyncMs);
        QTRY_VERIFY_WITH_TIMEOUT(linePaints() >= 8, 20000);
        frames.stop();
        for (const QSet<QObject *> &pass : std::as_const(m_passes))
            if (pass.contains(m_line))
                QVERIFY2(pass.contains(m_console->viewport()),
                         "the caret was painted in a pass of its own");
    }

    void aPaintWaitsForTheNextFrameOnly()
    {
        // The console's own frame never waits.
        for (int i = 0; i < 3; ++i) {
            m_passes.clear();
            talk();
            QCoreApplication::sendPostedEvents();
            QCOMPARE(m_passes.size(), 1);
            QVERIFY(m_passes.last().contains(m_console->viewport()));
        }
        m_passes.clear();
        // Something other than input changes the command line between two frames.
        m_line->setPlaceholderText(QStringLiteral("polecenie"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(linePaints(), 0);
        QVERIFY(m_join->isHolding());
        talk();
        QTRY_COMPARE(linePaints(), 1);
        QVERIFY(m_passes.last().contains(m_console->viewport()));

        // With no frame to join, it is painted all the same.
        m_passes.clear();
        m_line->setPlaceholderText(QStringLiteral("inne"));
        QTRY_COMPARE(linePaints(), 1);
        QVERIFY(!m_join->isHolding());
    }

    // A selection dragged past the console's edge scrolls it in steps of its own, for as long
    // as the button is held, however long ago the pointer last moved: the window's paints go
    // as they come meanwhile. A button held anywhere else (or one whose release went to
    // another application) leaves the joining as it is.
    void paintsGoAsTheyComeWhileASelectionIsDragged_data()
    {
        QTest::addColumn<bool>("onTheConsole");
        QTest::newRow("a selection dragged in the console") << true;
        QTest::newRow("a button held on the command line") << false;
    }
    void paintsGoAsTheyComeWhileASelectionIsDragged()
    {
        QFETCH(bool, onTheConsole);
        const QPoint at = onTheConsole
                              ? m_console->viewport()->mapTo(m_window.get(), QPoint(20, 20))
                              : m_line->mapTo(m_window.get(), m_line->rect().center());
        QWindow *window = m_window->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        // Let go whatever happens below: the button's state is the whole program's.
        const auto letGo =
            qScopeGuard([&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at); });
        QCOMPARE(m_console->isSelecting(), onTheConsole);
        QElapsedTimer held;
        held.start();
        QTRY_VERIFY(held.elapsed() > FrameJoin::kInputQuietMs); // long after the press
        talk();
        QCoreApplication::sendPostedEvents();
        m_passes.clear();
        m_line->setPlaceholderText(QStringLiteral("polecenie"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(linePaints(), onTheConsole ? 1 : 0);
        QCOMPARE(m_join->isHolding(), !onTheConsole);
    }

    void typedKeysShowAtOnceWhileTextStreams()
    {
        for (const char key : QByteArray("VERSION")) {
            talk();
            QTRY_VERIFY(!m_passes.isEmpty());
            m_passes.clear();
            // Through the window, as the keyboard's keys come; the key shows before it is let
            // go, which may take longer than a frame.
            QTest::keyPress(m_window->windowHandle(), key);
            QCoreApplication::sendPostedEvents();
            QVERIFY(linePaints() >= 1);
            QVERIFY(!m_join->isHolding());
            QTest::keyRelease(m_window->windowHandle(), key);
        }
        QCOMPARE(m_line->text(), QStringLiteral("VERSION"));
    }
};

QTEST_MAIN(TestFrameJoin)
#include "tst_framejoin.moc"
