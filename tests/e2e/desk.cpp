// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desk.h"

#include "person.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

SimOptions Desk::quietOptions()
{
    SimOptions options;
    options.driftIntervalMs = 0;
    options.seed = 20240611;
    return options;
}

Desk::Desk(const SimOptions &options)
    : m_sim(std::make_unique<SimController>(options)), m_window(std::make_unique<TFormProgram>()),
      m_modal(std::make_unique<ModalAnswerer>())
{
    // Recording and the command list are set up before start opens the line, so that they hold
    // everything from the first byte on.
    m_sim->line().setRecording(true);
    // The lambda writes to m_commands, which is destroyed before m_sim in member order. The
    // destructor resets m_sim in its body, while m_commands still exists.
    QObject::connect(m_sim.get(), &SimController::commandReceived, m_sim.get(),
                     [this](const QByteArray &line) { m_commands.append(line); });
    m_window->show();
}

// The window goes first: closing it closes its port while the simulator's end is still there.
Desk::~Desk()
{
    m_window.reset();
    m_modal.reset();
    m_sim.reset();
}

bool Desk::start(QString *error)
{
    if (!m_sim->start(error))
        return false;
    // Clicks and keys need a window on the screen, so the device path is typed only after this.
    // The port itself is not opened here.
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        *error = QStringLiteral("the window is not on the screen");
        return false;
    }
    Person::typeInto(find<QComboBox>("ComBox"), m_sim->devicePath());
    return true;
}

void Desk::showPage(Page page)
{
    Person::clickTab(find<QTabWidget>("PageControl"), page);
}

void Desk::type(const QString &line)
{
    Person::typeInto(find<QComboBox>("ComboBox"), line);
    key(Qt::Key_Return);
}

// To the main window: a window manager makes it active again once a dialog of its has closed,
// the offscreen platform does not.
void Desk::key(Qt::Key key)
{
    Person::key(key, {}, m_window->windowHandle());
}

void Desk::press(const char *name)
{
    auto *button = find<QPushButton>(name);
    QVERIFY2(button, name);
    Person::click(button);
}

void Desk::mark(const char *name)
{
    auto *item = find<QAbstractButton>(name);
    QVERIFY2(item, name);
    Person::clickMark(item);
}

void Desk::clickEntry(const char *list, int row)
{
    auto *view = find<QListWidget>(list);
    QVERIFY2(view, list);
    Person::clickItem(view, view->model()->index(row, 0));
}

void Desk::fill(const char *field, const QString &text)
{
    auto *widget = find<QWidget>(field);
    QVERIFY2(widget, field);
    Person::click(widget);
    QWindow *window = m_window->windowHandle();
    // The first line replaces what the field holds, the others are added: "a\nb" is a retyped,
    // Return, then b typed. An empty text still gives one empty line, so first() is valid.
    const QStringList lines = text.split(QLatin1Char('\n'));
    Person::retype(lines.first(), window);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        key(Qt::Key_Return);
        Person::type(lines.at(i), window);
    }
}

void Desk::expectCommands(const QByteArrayList &expected)
{
    const QByteArray sentinel("uptime");
    QVERIFY(m_sim->isUnlocked());
    // Only an answer after this point counts, so that an earlier "uptime=" is not taken for this
    // one.
    const qsizetype before = console().size();
    QVERIFY(m_window->link().send(sentinel + "\r\n"));
    QTRY_VERIFY(!m_commands.isEmpty() && m_commands.last() == sentinel);
    // m_commands is never cleared, so `expected` has to list everything since the desk was made:
    // the login's lines and also the sentinel of any earlier call.
    QCOMPARE(m_commands, expected + QByteArrayList{sentinel});
    // Its answer, whole, is the last thing it leaves in the console.
    QTRY_VERIFY(console().indexOf("uptime=", before) >= 0 &&
                (console().endsWith('\n') || console().endsWith('\r')));
}

QString Desk::cell(int column, int row) const
{
    // QTableWidget takes the row first, this method the column. A cell that was never filled has
    // no item and reads as an empty string.
    const QTableWidgetItem *item = find<QTableWidget>("StringGrid1")->item(row, column);
    return item ? item->text() : QString();
}

void Desk::noAutomaticReconnection()
{
    // Choosing the entry toggles it, so it is chosen only while ticked; otherwise this would
    // switch reconnection on.
    auto *item = find<QAction>("MenuAutoReconnect");
    if (item->isChecked())
        Person::chooseMenuItem(m_window->menuBar(), item);
    QVERIFY(!item->isChecked());
}

void Desk::logIn()
{
    // Both answers are queued before the command is typed, in the order the dialogs appear,
    // because a modal dialog can hold up the typing call until it is answered.
    m_modal->expect(ModalAnswerer::button(QMessageBox::Yes));
    m_modal->expect(ModalAnswerer::input(QString::fromLatin1(m_sim->code())));
    type(QStringLiteral("version"));
    QTRY_VERIFY(m_sim->isUnlocked());
    // The simulator unlocks before its greeting has crossed the line, so the console is waited for
    // separately.
    QTRY_VERIFY(console().contains("Zalogowano"));
    QVERIFY(m_modal->allUsed());
}
