#pragma once

#include "link/consolebuffer.h"
#include "link/seriallink.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class TFormProgram;
}
class TFormLicencje;
struct QuickCommand;

// The main window. It owns the serial link and the console buffer and wires the controls to
// them: serial port -> console buffer -> console view and reply scanner; control -> command
// line -> serial port. Every handler runs through the application-wide error handler, so an
// error ends that handler with an error box and the program goes on.
class TFormProgram : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormProgram(QWidget *parent = nullptr);
    ~TFormProgram() override;

    const ConsoleBuffer &console() const { return m_console; }
    SerialLink &link() { return m_link; }
    TFormLicencje *aboutWindow() const { return m_about; }

    // Runs the connection guard: true when the port is open (opened now if the user agreed),
    // false when the user declined. A failed open throws the open error.
    bool connectionGuard();
    // The connection guard, then one command line (CR LF) in one write.
    void sendGuarded(const QString &command);
    // The command line alone, for handlers that ran the guard themselves.
    void sendLine(const QString &command);
    // The connection guard, then "setread".
    void ReadSettingsProtect();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Wraps a handler without arguments so that an error ends it with an error box.
    template <typename Handler>
    auto guarded(Handler handler);

    void FormCreate();
    void OpenComBtnClick();
    void setStatus(bool open);
    void zalogujClick();
    void SendBtnClick();
    void ClearBtnClick();
    void MenuItem2Click();
    void MenuItem7Click();
    void MenuItem8Click();
    void MenuItem9Click();
    void PageControlChange(int index);
    void odswiezClick();
    void quickCommandClick(const QuickCommand &command);
    void settingsresetClick();
    void LazSerialRxData(const QByteArray &chunk);
    void MemoChange();
    void deviceLost(const QString &reason);

    std::unique_ptr<Ui::TFormProgram> m_ui;
    ConsoleBuffer m_console;
    SerialLink m_link;
    TFormLicencje *m_about = nullptr;
};
