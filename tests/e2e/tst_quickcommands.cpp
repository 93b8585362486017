#include "app/tformprogram.h"
#include "modalanswerer.h"
#include "person.h"
#include "protocol/quickcommands.h"
#include "simcontroller.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// Every quick-command button, pressed as a person does, reaches the simulator as a command of
// its own command table. The simulator keeps its list apart from the tool's, so a misspelt
// command on either side shows here as a line the controller would not know.
class TestQuickCommands : public QObject
{
    Q_OBJECT

private slots:
    void everyButtonSendsAKnownCommand();
};

void TestQuickCommands::everyButtonSendsAKnownCommand()
{
    SimOptions options;
    options.driftIntervalMs = 0;
    options.startUnlocked = true;
    SimController sim(options);
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    QByteArrayList received;
    connect(&sim, &SimController::commandReceived, this,
            [&](const QByteArray &line) { received.append(line); });

    TFormProgram window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ModalAnswerer modal;
    Person::typeInto(window.findChild<QComboBox *>("ComBox"), sim.devicePath());
    Person::click(window.findChild<QPushButton *>("OpenComBtn"));
    QVERIFY(window.link().isOpen());

    // "restart" goes last: the controller is locked again after it.
    QList<const QuickCommand *> order;
    for (const QuickCommand &command : quickCommands())
        if (qstrcmp(command.name, "restart") != 0)
            order.append(&command);
    for (const QuickCommand &command : quickCommands())
        if (qstrcmp(command.name, "restart") == 0)
            order.append(&command);
    QCOMPARE(order.size(), 37);

    for (const QuickCommand *command : order) {
        if (qstrcmp(command->name, FactoryResetButton) == 0)
            modal.expect(ModalAnswerer::button(QMessageBox::Yes));
        const qsizetype before = received.size();
        Person::click(window.findChild<QPushButton *>(QLatin1String(command->name)));
        QTRY_COMPARE(received.size(), before + 1);
        QVERIFY2(SimController::knows(received.last()),
                 qPrintable(QStringLiteral("%1 sent \"%2\", which the controller does not know")
                                .arg(QLatin1String(command->name),
                                     QString::fromLatin1(received.last()))));
    }
    QCOMPARE(received.size(), 37);
    QCOMPARE(modal.unexpected(), 0);
    QVERIFY(modal.allUsed());
}

QTEST_MAIN(TestQuickCommands)
#include "tst_quickcommands.moc"
