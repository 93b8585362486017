#include "reconnectwatch.h"

#include <QFileInfo>

ReconnectWatch::ReconnectWatch(PortList::Source source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReconnectWatch::check);
}

void ReconnectWatch::watch(const QString &devicePath, const QString &serialNumber)
{
    m_path = devicePath;
    m_serialNumber = serialNumber;
    m_seenGone = false;
    m_timer.start();
}

void ReconnectWatch::stop()
{
    m_timer.stop();
}

void ReconnectWatch::check()
{
    if (!isWatching())
        return;
    if (!m_serialNumber.isEmpty()) {
        for (const PortInfo &port : m_source()) {
            if (port.serialNumber == m_serialNumber && port.path != m_path) {
                emit deviceBack(port.path);
                return;
            }
        }
    }
    // A node that is still there right after the loss is the one that failed; only one that
    // went away and came back (or a link pointing somewhere new again) is worth opening.
    if (!QFileInfo::exists(m_path)) {
        m_seenGone = true;
        return;
    }
    if (m_seenGone)
        emit deviceBack(m_path);
}
