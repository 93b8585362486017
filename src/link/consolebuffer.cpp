#include "consolebuffer.h"

#include <algorithm>

namespace {
constexpr qsizetype kInitialCapacity = 64 * 1024;
} // namespace

ConsoleBuffer::ConsoleBuffer(QObject *parent) : QObject(parent) {}

void ConsoleBuffer::append(QByteArrayView chunk)
{
    if (chunk.isEmpty())
        return;
    const qsizetype oldSize = m_bytes.size();
    // Growing on its own, QByteArray allocates a larger block and copies everything into it:
    // at a gigabyte that is one chunk stalling the window for the copy of half a gigabyte,
    // with both blocks resident meanwhile. Reserved ahead, it grows with realloc, which for
    // a block this large remaps its pages (mremap) and copies nothing. The capacity not yet
    // written is address space only, never resident.
    if (m_bytes.capacity() - oldSize < chunk.size())
        m_bytes.reserve(std::max(kInitialCapacity, 2 * (oldSize + chunk.size())));
    m_bytes.append(chunk);
    emit appended(oldSize);
}

void ConsoleBuffer::clear()
{
    m_bytes.clear();
    m_bytes.squeeze();
    emit cleared();
}
