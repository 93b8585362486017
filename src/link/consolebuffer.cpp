// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "consolebuffer.h"

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
constexpr qsizetype kInitialCapacity = 64 * 1024;

#if defined(Q_OS_LINUX)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif
const quintptr kPage = quintptr(::sysconf(_SC_PAGESIZE));
// Pages are made resident this far ahead of the text.
constexpr quintptr kPopulateAhead = 1 << 20;
bool g_populateWorks = true;
#endif
} // namespace

ConsoleBuffer::ConsoleBuffer(QObject *parent) : QObject(parent)
{
}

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
    if (m_bytes.capacity() - oldSize < chunk.size()) {
        m_bytes.reserve(std::max(kInitialCapacity, 2 * (oldSize + chunk.size())));
        m_populated = oldSize;
    }
    if (oldSize + chunk.size() > m_populated)
        populate(oldSize + chunk.size());
    m_bytes.append(chunk);
    emit appended(oldSize);
}

void ConsoleBuffer::populate(qsizetype end)
{
#if defined(Q_OS_LINUX)
    // A fast line fills a fresh 4 KiB page with about every chunk, and the page fault that
    // takes is a good part of the chunk's cost. Asking for the next megabyte of pages in one
    // call does the same work without a fault per page. Only whole pages inside the block
    // are asked for, and the call changes no content, so it is safe wherever the block lives.
    if (g_populateWorks) {
        const quintptr data = quintptr(m_bytes.constData());
        const quintptr from = (data + quintptr(m_populated) + kPage - 1) & ~(kPage - 1);
        const quintptr to =
            std::min((data + quintptr(m_bytes.capacity())) & ~(kPage - 1), from + kPopulateAhead);
        if (to > from) {
            if (::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0) {
                m_populated = std::max(end, qsizetype(to - data));
                return;
            }
            g_populateWorks = false; // an older kernel: the pages fault in one by one
        }
    }
#endif
    m_populated = end;
}

void ConsoleBuffer::clear()
{
    m_bytes.clear();
    m_bytes.squeeze();
    m_populated = 0;
    emit cleared();
}
