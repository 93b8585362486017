#include "linereader.h"

QByteArrayList LineReader::feed(QByteArrayView data)
{
    QByteArrayList lines;
    for (const char c : data) {
        const bool lfOfCrLf = m_afterCr && c == '\n';
        m_afterCr = c == '\r';
        if (lfOfCrLf)
            continue;
        if (c == '\r' || c == '\n') {
            lines.append(m_partial);
            m_partial.clear();
        } else {
            m_partial.append(c);
        }
    }
    return lines;
}

void LineReader::clear()
{
    m_partial.clear();
    m_afterCr = false;
}
