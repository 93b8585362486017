#include "consolebuffer.h"

ConsoleBuffer::ConsoleBuffer(QObject *parent) : QObject(parent) {}

void ConsoleBuffer::append(QByteArrayView chunk)
{
    if (chunk.isEmpty())
        return;
    const qsizetype oldSize = m_bytes.size();
    m_bytes.append(chunk);
    emit appended(oldSize);
}

void ConsoleBuffer::clear()
{
    m_bytes.clear();
    m_bytes.squeeze();
    emit cleared();
}
