#include "reconnectwatch.h"

#include <QFile>

#include <sys/stat.h>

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
    m_lostNode = identity(m_path);
    m_timer.start();
}

void ReconnectWatch::stop()
{
    m_timer.stop();
}

std::optional<ReconnectWatch::NodeIdentity> ReconnectWatch::identity(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return NodeIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_ctim.tv_sec),
                        qint64(st.st_ctim.tv_nsec)};
}

// Whether the path names a node other than the one lost. Once the path has been seen empty,
// any node there is new.
bool ReconnectWatch::isNewNode()
{
    const std::optional<NodeIdentity> now = identity(m_path);
    if (!now) {
        m_lostNode.reset();
        return false;
    }
    return !m_lostNode || *now != *m_lostNode;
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
    if (isNewNode())
        emit deviceBack(m_path);
}
