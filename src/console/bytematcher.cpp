// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bytematcher.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace {

QByteArray utf8Of(char32_t cp)
{
    return QString::fromUcs4(&cp, 1).toUtf8();
}

} // namespace

ByteMatcher::ByteMatcher(const QString &text, bool caseSensitive)
{
    const QList<uint> codePoints = text.toUcs4();
    for (uint cp : codePoints) {
        Unit unit;
        unit.offset = m_length;
        const QByteArray typed = utf8Of(cp);
        unit.forms.push_back(typed);
        if (!caseSensitive) {
            for (char32_t other :
                 {QChar::toLower(cp), QChar::toUpper(cp), QChar::toTitleCase(cp)}) {
                const QByteArray form = utf8Of(other);
                // A form of another length would shift every byte after it; such pairs are
                // rare (the long s, the Kelvin sign) and are matched as typed.
                if (form.size() == typed.size() &&
                    std::find(unit.forms.begin(), unit.forms.end(), form) == unit.forms.end())
                    unit.forms.push_back(form);
            }
        }
        if (unit.forms.size() > 1)
            m_exact = false;
        m_length += typed.size();
        m_exactBytes += typed;
        m_units.push_back(std::move(unit));
    }
    if (m_exact || m_length == 0)
        return;

    m_allowed.assign(size_t(m_length), {});
    for (const Unit &unit : m_units)
        for (const QByteArray &form : unit.forms)
            for (qsizetype i = 0; i < form.size(); ++i)
                m_allowed[size_t(unit.offset + i)][uchar(form[i])] = true;
    for (int b = 0; b < 256; ++b)
        if (m_allowed[0][b])
            m_firstBytes.push_back(char(b));
    m_shift.fill(m_length);
    for (qsizetype i = 0; i + 1 < m_length; ++i)
        for (int b = 0; b < 256; ++b)
            if (m_allowed[size_t(i)][b])
                m_shift[b] = m_length - 1 - i;
}

bool ByteMatcher::matchesAt(const char *at) const
{
    for (const Unit &unit : m_units) {
        const char *p = at + unit.offset;
        const qsizetype size = unit.forms.front().size();
        bool any = false;
        for (const QByteArray &form : unit.forms) {
            if (std::memcmp(p, form.constData(), size_t(size)) == 0) {
                any = true;
                break;
            }
        }
        if (!any)
            return false;
    }
    return true;
}

template <typename Found>
void ByteMatcher::scan(QByteArrayView data, qsizetype from, qsizetype to, Found found) const
{
    if (m_length == 0)
        return;
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, data.size() - m_length + 1);
    if (from >= to)
        return;
    const char *base = data.data();
    // The bytes the matches may cover.
    const char *end = base + to + m_length - 1;

    if (m_exact) {
        const char *p = base + from;
        while (p < end) {
            const void *hit =
                m_length == 1
                    ? std::memchr(p, uchar(m_exactBytes[0]), size_t(end - p))
                    : ::memmem(p, size_t(end - p), m_exactBytes.constData(), size_t(m_length));
            if (!hit)
                return;
            const char *at = static_cast<const char *>(hit);
            if (!found(qsizetype(at - base)))
                return;
            p = at + 1;
        }
        return;
    }

    // A short text skips little: its first byte's few forms are looked for with memchr, each
    // on its own, the nearest one checked next.
    if (m_length < 4 && m_firstBytes.size() <= 3) {
        const char *limit = base + to;
        const char *next[3] = {};
        const size_t forms = m_firstBytes.size();
        auto seek = [&](size_t k, const char *from) {
            next[k] = from < limit ? static_cast<const char *>(std::memchr(
                                         from, uchar(m_firstBytes[k]), size_t(limit - from)))
                                   : nullptr;
        };
        for (size_t k = 0; k < forms; ++k)
            seek(k, base + from);
        for (;;) {
            size_t nearest = forms;
            for (size_t k = 0; k < forms; ++k)
                if (next[k] && (nearest == forms || next[k] < next[nearest]))
                    nearest = k;
            if (nearest == forms)
                return;
            const char *at = next[nearest];
            if (matchesAt(at) && !found(qsizetype(at - base)))
                return;
            seek(nearest, at + 1);
        }
    }

    // Horspool over byte sets: the window moves by the shift of the byte under its last
    // position, which never passes over a match; a window whose bytes all fit the sets is
    // checked character by character, since the sets alone let forms of two characters mix.
    const qsizetype last = m_length - 1;
    const auto &lastAllowed = m_allowed[size_t(last)];
    for (const char *p = base + from; p < base + to;) {
        const uchar tail = uchar(p[last]);
        if (lastAllowed[tail] && matchesAt(p) && !found(qsizetype(p - base)))
            return;
        p += m_shift[tail];
    }
}

qsizetype ByteMatcher::findFirst(QByteArrayView data, qsizetype from, qsizetype to) const
{
    qsizetype result = -1;
    scan(data, from, to, [&](qsizetype at) {
        result = at;
        return false;
    });
    return result;
}

qsizetype ByteMatcher::findLast(QByteArrayView data, qsizetype from, qsizetype to) const
{
    qsizetype result = -1;
    scan(data, from, to, [&](qsizetype at) {
        result = at;
        return true;
    });
    return result;
}

qint64 ByteMatcher::count(QByteArrayView data, qsizetype from, qsizetype to) const
{
    qint64 result = 0;
    scan(data, from, to, [&](qsizetype) {
        ++result;
        return true;
    });
    return result;
}
