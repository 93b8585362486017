// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controllersession.h"

#include "link/savefile.h"
#include "profiles/profilefile.h"
#include "profiles/secrets.h"
#include "profiles/shownbytes.h"
#include "protocol/command.h"
#include "protocol/commands.h"
#include "replies/replyscanner.h"
#include "replies/settingsdump.h"

#include <QDateTime>

namespace {

// How long a port may take to write out the line in progress when the run is stopped.
constexpr int FlushMs = 2000;
// The receive buffer keeps this much of its end: far more than the longest reply.
constexpr qsizetype ReceivedKept = 256 * 1024;

} // namespace

// Drives one controller through a job: opens the port, reads settings and numbers, then saves,
// compares or applies a profile, and ends with one result. m_run decides when a line goes out and
// calls back into send(), while the bytes from m_link pass through onReceived(), which feeds the
// run and scans for prompts, settings and numbers. Answers and the run's end come back as signals.
// onRunFinished() goes by m_phase, because an apply that sends lines makes two runs: the reads,
// then the profile's lines with the reads again. Success and failure both end in finish(), which
// closes the port.
ControllerSession::ControllerSession(const QString &port, Job job, QObject *parent)
    : QObject(parent), m_port(port), m_job(std::move(job)),
      m_run([this](const QByteArray &command, QString *whyNot) { return send(command, whyNot); },
            m_job.answerTimeoutMs)
{
    m_run.setLoginSettleMs(m_job.loginSettleMs);
    connect(&m_link, &SerialLink::received, this, &ControllerSession::onReceived);
    connect(&m_link, &SerialLink::deviceLost, this, [this](const QString &reason) {
        fail(
            Failure::DeviceLost,
            QStringLiteral("Utracono połączenie z urządzeniem %1 (%2).").arg(m_devicePath, reason));
    });
    connect(&m_link, &SerialLink::writeFailed, this, [this](const QString &reason) {
        fail(Failure::WriteFailed,
             QStringLiteral("Nie udało się wysłać danych do urządzenia %1: %2")
                 .arg(m_devicePath, reason));
    });
    connect(&m_run, &CommandRun::stepAnswered, this, &ControllerSession::onStepAnswered);
    connect(&m_run, &CommandRun::finished, this, &ControllerSession::onRunFinished);
    connect(&m_run, &CommandRun::failed, this, &ControllerSession::onRunFailed);
}

QString ControllerSession::failureKey(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return QString();
    case Failure::OpenFailed:
        return QStringLiteral("open-failed");
    case Failure::NoCode:
        return QStringLiteral("no-code");
    case Failure::LoginFailed:
        return QStringLiteral("login-failed");
    case Failure::NoAnswer:
        return QStringLiteral("no-answer");
    case Failure::DeviceLost:
        return QStringLiteral("device-lost");
    case Failure::WriteFailed:
        return QStringLiteral("write-failed");
    case Failure::BadReply:
        return QStringLiteral("bad-reply");
    case Failure::SaveFailed:
        return QStringLiteral("save-failed");
    case Failure::Refused:
        return QStringLiteral("refused");
    case Failure::Interrupted:
        return QStringLiteral("interrupted");
    }
    return QString();
}

int ControllerSession::step() const
{
    return (m_phase == Phase::Applying ? 2 : 0) + m_run.answered();
}

// With three planned lines the second run has 3 lines and 2 reads, 5 steps, so the total goes from
// 2 to 7 when applying begins.
int ControllerSession::stepCount() const
{
    // Reading takes two steps: the settings, then the numbers.
    return m_phase == Phase::Applying ? 2 + int(m_steps.size()) : 2;
}

void ControllerSession::setState(const QString &state)
{
    m_state = state;
    emit progressed();
}

void ControllerSession::start()
{
    setState(QStringLiteral("otwieranie portu"));
    if (!m_link.open(m_port)) {
        m_devicePath = m_link.devicePath();
        fail(Failure::OpenFailed, m_link.openErrorMessage().trimmed());
        return;
    }
    m_devicePath = m_link.devicePath();
    runSteps({{Commands::readSettings(), CommandRun::Await::SettingsDump},
              {Commands::readNumbers(), CommandRun::Await::NumberList}},
             Phase::Reading);
}

void ControllerSession::runSteps(QList<CommandRun::Step> steps, Phase phase)
{
    m_phase = phase;
    m_steps = std::move(steps);
    m_run.start(m_steps);
}

// Called by m_run to put a line on the wire. A failed write sets m_failure here and hands the text
// back in whyNot; onRunFailed() then keeps that reason instead of taking it for a missing answer.
bool ControllerSession::send(const QByteArray &command, QString *whyNot)
{
    if (isFinished())
        return false;
    // The answer to the code is whatever came before this line.
    if (!m_exchanges.isEmpty() && m_exchanges.last().login && !m_exchanges.last().answer)
        m_exchanges.last().answer = QByteArrayView(m_received).trimmed().toByteArray();
    // Cleared before sending, so that the scan cannot take an older reply for the answer to this
    // line.
    m_received.clear();
    if (!m_link.send(Command::line(command))) {
        *whyNot = QStringLiteral("Nie wysłano polecenia do urządzenia %1: %2.")
                      .arg(m_devicePath, m_link.writeError());
        m_failure = Failure::WriteFailed;
        return false;
    }
    m_exchanges.append({command, false, std::nullopt});
    setState(QStringLiteral("czeka na odpowiedź na „%1”")
                 .arg(ShownBytes::text(Secrets::shownCommand(command))));
    return true;
}

void ControllerSession::onReceived(const QByteArray &chunk)
{
    if (isFinished())
        return;
    m_received += chunk;
    // The buffer may grow to twice the kept size before it is cut, so the bytes are moved once in
    // about 256 KiB rather than at each chunk.
    if (m_received.size() > 2 * ReceivedKept)
        m_received.remove(0, m_received.size() - ReceivedKept);
    m_run.received(chunk);
    const ReplyScanner::Result found = ReplyScanner::scan(m_received);
    if (found.loginPrompt) {
        onLoginPrompt();
        return;
    }
    if (found.settingsItems) {
        const SettingsDump::Outcome outcome = SettingsDump::apply(m_settings, *found.settingsItems);
        if (outcome.failed()) {
            fail(Failure::BadReply, outcome.errorText);
            return;
        }
        // The values are in place before the run is told, because the handlers at the run's end,
        // readDone() and onRunFinished(), work from them. The numbers below follow the same order.
        m_haveSettings = true;
        m_run.settingsDumpRead();
    }
    if (found.numberItems) {
        m_numbers = *found.numberItems;
        m_haveNumbers = true;
        m_run.numberListRead();
    }
}

// Answers the prompt with the code, once per session. A second prompt after that means the code
// was refused and ends the session, so a wrong code is not tried over and over.
void ControllerSession::onLoginPrompt()
{
    if (!m_run.isRunning())
        return;
    if (m_codeSent) {
        if (!m_exchanges.isEmpty() && !m_exchanges.last().answer)
            m_exchanges.last().answer = QByteArrayView(m_received).trimmed().toByteArray();
        fail(
            Failure::LoginFailed,
            QStringLiteral("Logowanie nieudane: sterownik nie przyjął kodu i znów o niego prosi."));
        return;
    }
    if (!m_exchanges.isEmpty())
        m_exchanges.last().answer = QByteArrayView(m_received).trimmed().toByteArray();
    if (!m_job.code) {
        fail(Failure::NoCode, QStringLiteral("Sterownik prosi o kod, a nie podano go (--code-file, "
                                             "zmienna QUELLNODE_CODE albo pytanie na terminalu)."));
        return;
    }
    // The locked controller took the line that is out for a wrong code: it goes out again
    // once the controller has answered the code.
    m_run.loginAsked();
    // The prompt has to leave the buffer; found again with the next chunk it would count as a
    // refusal.
    m_received.clear();
    if (!m_link.send(Command::line(*m_job.code))) {
        fail(Failure::WriteFailed, QStringLiteral("Nie wysłano kodu do urządzenia %1: %2.")
                                       .arg(m_devicePath, m_link.writeError()));
        return;
    }
    m_codeSent = true;
    // The line recorded is the mask, not the code. The entry goes in before codeSent(), since
    // send() looks for an unanswered login at the end of the list and gives it the text received
    // so far.
    m_exchanges.append({QByteArray(Secrets::Mask), true, std::nullopt});
    m_run.codeSent();
    setState(QStringLiteral("logowanie"));
}

// Fills in the answer of the newest exchange, the line this step sent. For settings and numbers a
// short note is stored instead of the raw reply, as the values themselves are kept in m_settings
// and m_numbers.
void ControllerSession::onStepAnswered(int step, const QByteArray &answer)
{
    if (m_exchanges.isEmpty())
        return;
    Exchange &exchange = m_exchanges.last();
    switch (m_steps.at(step).await) {
    case CommandRun::Await::Answer:
        exchange.answer = answer;
        m_state = QStringLiteral("odpowiedź: „%1”").arg(ShownBytes::text(answer));
        break;
    case CommandRun::Await::SettingsDump:
        exchange.answer = QStringLiteral("(zestaw ustawień)").toUtf8();
        m_state = QStringLiteral("odczytano ustawienia");
        break;
    case CommandRun::Await::NumberList:
        exchange.answer = QStringLiteral("(lista numerów: %1)").arg(m_numbers.size()).toUtf8();
        m_state = QStringLiteral("odczytano listę numerów");
        break;
    }
    emit progressed();
}

// Only an applying run compares here. The values are those of the closing reads, so the result
// rests on what the controller reports after the lines, not on its answers to them.
void ControllerSession::onRunFinished()
{
    if (isFinished())
        return;
    if (m_phase == Phase::Reading) {
        readDone();
        return;
    }
    m_after = ProfileComparison::differences(*m_job.profile, m_settings, m_numbers);
    if (m_after.isEmpty())
        finish(Result::Matched, QStringLiteral("zgodny z profilem"));
    else
        finish(Result::Differs, QStringLiteral("nadal różne: %1 z %2 wartości")
                                    .arg(m_after.size())
                                    .arg(ProfileComparison::valueCount(*m_job.profile)));
}

// Ends the job or starts the second run. Compare and Apply need m_job.profile to be set; Read and
// Save return before it is used.
void ControllerSession::readDone()
{
    switch (m_job.task) {
    case Task::Read:
        finish(Result::Read, QStringLiteral("odczytano"));
        return;
    case Task::Save: {
        const Profile profile =
            Profile::taken(m_settings, m_numbers, QDateTime::currentDateTimeUtc());
        QString error;
        if (!SaveFile::write(ProfileFile::write(profile), m_job.outPath, &error)) {
            fail(Failure::SaveFailed,
                 QStringLiteral("Nie można zapisać pliku %1: %2").arg(m_job.outPath, error));
            return;
        }
        finish(Result::Saved, QStringLiteral("zapisano profil w pliku %1").arg(m_job.outPath));
        return;
    }
    case Task::Compare:
    case Task::Apply:
        break;
    }
    const Profile &profile = *m_job.profile;
    // Checked before anything is planned, so a refused profile sends no line. A compare changes
    // nothing on the controller and skips the check.
    if (m_job.task == Task::Apply) {
        const QString refusal = ProfileComparison::refusal(profile, m_numbers);
        if (!refusal.isEmpty()) {
            fail(Failure::Refused, refusal);
            return;
        }
    }
    m_before = ProfileComparison::differences(profile, m_settings, m_numbers);
    m_planned = ProfileComparison::commands(m_before);
    const int total = ProfileComparison::valueCount(profile);
    if (m_before.isEmpty()) {
        finish(Result::Matched,
               QStringLiteral("zgodny z profilem we wszystkich %1 wartościach").arg(total));
        return;
    }
    if (m_job.task == Task::Compare || m_job.dryRun || m_planned.isEmpty()) {
        m_after = m_before; // nothing is sent: what differs stays
        QString why = QStringLiteral("różnice: %1 z %2 wartości").arg(m_before.size()).arg(total);
        if (m_job.task == Task::Apply)
            why += m_planned.isEmpty()
                       ? QStringLiteral(", żadnej nie da się przywrócić poleceniem")
                       : QStringLiteral(", do wysłania %1 wierszy").arg(m_planned.size());
        finish(Result::Differs, why);
        return;
    }
    QList<CommandRun::Step> steps;
    for (const QByteArray &line : std::as_const(m_planned))
        steps.append({line, CommandRun::Await::Answer});
    // These reads supply what onRunFinished() compares; without them m_settings and m_numbers
    // would still hold the values from before the lines.
    steps.append({Commands::readSettings(), CommandRun::Await::SettingsDump});
    steps.append({Commands::readNumbers(), CommandRun::Await::NumberList});
    runSteps(steps, Phase::Applying);
}

void ControllerSession::onRunFailed(const QString &text)
{
    if (isFinished())
        return;
    // A reason set earlier by send() or fail() stays; a missing answer is recorded only when
    // neither set one.
    if (m_failure == Failure::None)
        m_failure = Failure::NoAnswer;
    finish(Result::Failed, text);
}

// Does nothing once the session has ended, so the first outcome stands. m_failure is set before
// abort(), so that onRunFailed() finds the real reason.
void ControllerSession::fail(Failure failure, const QString &text)
{
    if (isFinished())
        return;
    m_failure = failure;
    if (m_run.isRunning()) {
        m_run.abort(text); // comes back through onRunFailed
        return;
    }
    finish(Result::Failed, text);
}

void ControllerSession::interrupt()
{
    fail(Failure::Interrupted, QStringLiteral("Przerwano (Ctrl+C)."));
}

// Every ending comes through here. finished() is emitted last, when the result is set and the port
// closed, so a listener can read the outcome at once.
void ControllerSession::finish(Result result, const QString &why)
{
    m_result = result;
    m_why = why;
    m_state = why;
    // The line being written goes out whole before the port closes.
    m_link.flush(FlushMs);
    {
        // Closing is intended here, so signals the link may send meanwhile are kept from the
        // failure handlers.
        const QSignalBlocker quiet(m_link);
        m_link.close();
    }
    emit progressed();
    emit finished();
}
