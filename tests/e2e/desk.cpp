#include "desk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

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
    m_sim->line().setRecording(true);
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
    find<QComboBox>("ComBox")->setEditText(m_sim->devicePath());
    return true;
}

void Desk::showPage(Page page)
{
    find<QTabWidget>("PageControl")->setCurrentIndex(page);
}

void Desk::type(const QString &line)
{
    QLineEdit *edit = find<QComboBox>("ComboBox")->lineEdit();
    edit->setText(line);
    QTest::keyClick(edit, Qt::Key_Return);
}

void Desk::press(const char *name)
{
    auto *button = find<QPushButton>(name);
    QVERIFY2(button, name);
    button->click();
}

QString Desk::cell(int column, int row) const
{
    const QTableWidgetItem *item = find<QTableWidget>("StringGrid1")->item(row, column);
    return item ? item->text() : QString();
}

void Desk::logIn()
{
    m_modal->expect(ModalAnswerer::button(QMessageBox::Yes));
    m_modal->expect(ModalAnswerer::input(QString::fromLatin1(m_sim->code())));
    type(QStringLiteral("version"));
    QTRY_VERIFY(m_sim->isUnlocked());
    QTRY_VERIFY(console().contains("Zalogowano"));
    QVERIFY(m_modal->allUsed());
}
