// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "link/consolebuffer.h"
#include "link/devicemonitor.h"
#include "link/linetimes.h"
#include "link/reconnectwatch.h"
#include "link/runninglog.h"
#include "link/seriallink.h"
#include "panels/panelcontext.h"
#include "readings/readinglog.h"
#include "replies/settings.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <memory>

namespace Ui {
class TFormProgram;
}
class ConsolePage;
class ConsoleView;
class PortComboBox;
class TFormLicencje;
class ProfileMenu;

// The main window, the frame around the pages: the top bar (port, open/close, login, status),
// the page control, the console view with the command bar, and the menus. It owns the serial
// link, the console buffer and the settings record, runs the connection guard for every page,
// and hands the scanner's results to the pages:
//
//     serial port -> SerialLink -> ConsoleBuffer -> ConsoleView, ReplyScanner -> pages
//     page control -> Commands -> PanelContext::sendGuarded -> guard -> SerialLink
//
// Every handler is connected through onSignal(), so an error ends that handler with an error
// box and the program goes on.
//
// The form's controls keep the objectNames people and tests know them by; what each is:
//
//     form name          control                  role, and its handler here
//     ComBox             PortComboBox             the port box: the port to open (m_portBox)
//     OpenComBtn         QPushButton              opens or closes the port (openOrClosePort)
//     zaloguj            QPushButton              "Zaloguj": sends the code (logIn)
//     cuds               QPushButton              the GSM page's operator codes, on the top bar
//     Button2            QPushButton              "Wyjdź": closes the window
//     Status             QLabel                   "Status: połączono" / "rozłączono"
//     PageControl        QTabWidget               the pages; a page shown asks for its data
//                                                 (requestPageData)
//     ControlPanel, EventsConfig, Setting, GsmConfiguration, NumbersSettings, Charts
//                        the pages                see src/panels
//     Console            ConsolePage              the console page (m_consolePage): the
//                                                 quick-command buttons
//     Memo               ConsoleView              the console view (m_consoleView), drawn
//                                                 from the console buffer (m_consoleBuffer)
//     ConsoleFind        FindBar                  the find bar under the view
//     Panel1             CommandBar               the command line (its ComboBox) and Wyślij
//     MenuItem2          "Szukaj Com"             finds the COM ports that open (searchComPorts)
//     MenuItem5          "Wyjdź" (Ctrl+X)         closes the window
//     MenuItem7          "Wyczyść zawartość"      empties the console buffer (clearConsole)
//     MenuItem8          "Zapisz do pliku"        saves the console buffer (saveConsoleAs)
//     MenuItem9          "O programie"            the About window (showAboutWindow)
//     MenuFind, MenuLineTimes, MenuRunningLog, MenuAutoReconnect
//                                                 find, line times, running log, reconnection
class TFormProgram : public QMainWindow, public PanelContext
{
    Q_OBJECT

public:
    explicit TFormProgram(QWidget *parent = nullptr);
    ~TFormProgram() override;

    const ConsoleBuffer &consoleBuffer() const { return m_consoleBuffer; }
    // Every input reading of the session, with its time.
    const ReadingLog &readings() const { return m_readings; }
    // The controller's settings as last reported in a settings dump.
    const Settings &settings() const override { return m_settings; }
    SerialLink &link() { return m_link; }
    const RunningLog &runningLog() const { return m_log; }
    const LineTimes &lineTimes() const { return m_lineTimes; }
    TFormLicencje *aboutWindow() const { return m_about; }
    // The entries of the last number list, as bytes: entry i is slot i + 1.
    QList<QByteArray> numberEntries() const;
    // The serial devices of this machine as the port box, the open error and the reconnection
    // see them; tests give their own.
    void setPortSource(const PortList::Source &source);
    DeviceMonitor &deviceMonitor() { return m_devices; }
    const ReconnectWatch &reconnectWatch() const { return m_reconnect; }

    // PanelContext: the connection guard, command lines and the shared state of the pages.
    bool connectionGuard() override;
    bool isAskingToConnect() const override { return m_asking; }
    bool isPortOpen() const override { return m_link.isOpen(); }
    bool isLineHeld() const override;
    void writeLine(const QByteArray &framedLine) override;
    void readSettingsGuarded() override;
    void requestActivePageData() override;
    int activePageIndex() const override;
    void setClearButtonEnabled(bool enabled) override;
    void clearConsole() override;
    QByteArray rebootDelay() const override;
    QWidget *dialogParent() override { return this; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setButtonHints();
    void openOrClosePort();
    void setStatus(bool open, const QString &toolTip = QString());
    void noteOpenedDevice();
    void reconnect(const QString &devicePath);
    void reconnected(const QString &devicePath);
    void logIn();
    void logInForRun();
    void searchComPorts();
    void saveConsoleAs();
    void showAboutWindow();
    // "Zapisuj na bieżąco do pliku...": ticked, asks for the file and starts the log.
    void runningLogToggled(bool on);
    void showRunningLogState();
    void requestPageData(int index);
    void onBytesReceived(const QByteArray &chunk);
    void onConsoleChanged();
    void applySettingsDump(const QList<QByteArray> &items);
    void deviceLost();

    std::unique_ptr<Ui::TFormProgram> m_ui;
    PortComboBox *m_portBox = nullptr; // the form's ComBox
    // Three things called "console": the bytes received (the buffer, which the menu saves and
    // clears), the view that draws them (the form's Memo) and the page of quick-command
    // buttons that shares the tab control with the other pages (the form's Console).
    ConsoleView *m_consoleView = nullptr;
    ConsolePage *m_consolePage = nullptr;
    ConsoleBuffer m_consoleBuffer; // what the view draws, the scanner reads and the menu saves
    // When each console line began to arrive, for the time gutter.
    LineTimes m_lineTimes;
    Settings m_settings;
    ReadingLog m_readings;
    SerialLink m_link;
    DeviceMonitor m_devices;
    ReconnectWatch m_reconnect;
    RunningLog m_log;
    // The adapter last opened as the system lists it (serial number, vendor, product), by
    // which it is known again after a loss; empty for a device the system does not list.
    PortInfo m_openedAdapter;
    TFormLicencje *m_about = nullptr;
    ProfileMenu *m_profiles = nullptr;
    bool m_asking = false;
    // The login of a profile run: its code may go out while the run holds the line.
    bool m_loggingInForRun = false;
    // The device was lost since the port was last opened: opening it again is a return.
    bool m_lostSinceOpen = false;
    // Since the watch reopened a line behind a gateway: a gateway whose serial device is
    // missing takes the connection, says so and closes it at once, try after try.
    QElapsedTimer m_sinceNetworkReopen;
    static constexpr int kSameOutageMs = 5000;
};
