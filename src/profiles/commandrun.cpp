#include "commandrun.h"

#include "shownbytes.h"

CommandRun::CommandRun(Sender send, int timeoutMs, QObject *parent)
    : QObject(parent), m_send(std::move(send))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        stop(tr("Urządzenie nie odpowiedziało w ciągu %1 s na polecenie „%2”. Przerwano: "
                "następnych poleceń nie wysłano.")
                 .arg(m_timer.interval() / 1000.0)
                 .arg(ShownBytes::text(m_steps.at(m_answered).command)));
    });
}

void CommandRun::start(const QList<Step> &steps)
{
    m_steps = steps;
    m_answered = 0;
    m_declined = false;
    m_running = true;
    m_waiting = false;
    sendNext();
}

void CommandRun::sendNext()
{
    if (!m_running)
        return;
    if (m_answered == m_steps.size()) {
        m_running = false;
        emit finished();
        return;
    }
    m_answer.clear();
    QString whyNot;
    if (!m_send(m_steps.at(m_answered).command, &whyNot)) {
        m_declined = whyNot.isEmpty();
        stop(whyNot.isEmpty() ? tr("Przerwano: nie połączono z urządzeniem.") : whyNot);
        return;
    }
    m_waiting = true;
    m_timer.start();
}

void CommandRun::received(QByteArrayView chunk)
{
    if (!m_waiting || m_steps.at(m_answered).await != Await::Answer)
        return;
    m_answer += chunk;
    // A line end that arrives on its own belongs to the answer before.
    const bool hasText = !QByteArrayView(m_answer).trimmed().isEmpty();
    if (hasText && (m_answer.endsWith('\n') || m_answer.endsWith('\r')))
        stepAnswered();
}

void CommandRun::settingsDumpRead()
{
    if (m_waiting && m_steps.at(m_answered).await == Await::SettingsDump)
        stepAnswered();
}

void CommandRun::numberListRead()
{
    if (m_waiting && m_steps.at(m_answered).await == Await::NumberList)
        stepAnswered();
}

void CommandRun::stepAnswered()
{
    m_timer.stop();
    m_waiting = false;
    ++m_answered;
    // The next line goes out from an event of its own, after the window has finished with
    // what it received.
    QMetaObject::invokeMethod(this, &CommandRun::sendNext, Qt::QueuedConnection);
}

void CommandRun::stop(const QString &text)
{
    m_timer.stop();
    m_running = false;
    m_waiting = false;
    emit failed(text);
}
