#pragma once

#include "link/consolebuffer.h"
#include "link/seriallink.h"
#include "panels/panelcontext.h"
#include "replies/settings.h"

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
class TFormProgram : public QMainWindow, public PanelContext
{
    Q_OBJECT

public:
    explicit TFormProgram(QWidget *parent = nullptr);
    ~TFormProgram() override;

    const ConsoleBuffer &console() const { return m_console; }
    // The controller's settings as last reported in a settings dump.
    const Settings &settings() const override { return m_settings; }
    SerialLink &link() { return m_link; }
    TFormLicencje *aboutWindow() const { return m_about; }

    // PanelContext: the connection guard, command lines and the shared state of the pages.
    bool connectionGuard() override;
    bool isAskingToConnect() const override { return m_asking; }
    void sendLine(const QString &command) override;
    void ReadSettingsProtect() override;
    void PageControlChange() override;
    int activePageIndex() const override;
    void setClearButtonEnabled(bool enabled) override;
    QString rebootDelayText() const override;
    QWidget *dialogParent() override { return this; }

    // The connection guard, then one command line (CR LF) in one write.
    void sendGuarded(const QString &command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Wraps a handler without arguments so that an error ends it with an error box.
    template <typename Handler> auto guarded(Handler handler);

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
    void quickCommandClick(const QuickCommand &command);
    void settingsresetClick();
    void LazSerialRxData(const QByteArray &chunk);
    void MemoChange();
    void applySettingsDump(const QList<QByteArray> &items);
    void deviceLost(const QString &reason);

    std::unique_ptr<Ui::TFormProgram> m_ui;
    ConsoleBuffer m_console;
    Settings m_settings;
    SerialLink m_link;
    TFormLicencje *m_about = nullptr;
    bool m_asking = false;
};
