#include "codebook.h"

#include "link/portname.h"

#include <QFileInfo>

std::optional<CodeBook> CodeBook::parse(QByteArrayView text, QString *error)
{
    CodeBook book;
    int number = 0;
    for (QByteArrayView line : text.toByteArray().split('\n')) {
        ++number;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        qsizetype gap = 0;
        while (gap < line.size() && line[gap] != ' ' && line[gap] != '\t')
            ++gap;
        if (gap == line.size()) {
            if (book.m_common) {
                *error = QStringLiteral("wiersz %1: drugi kod bez portu (jeden kod dla "
                                        "wszystkich albo wiersze „PORT KOD”)")
                             .arg(number);
                return std::nullopt;
            }
            book.m_common = line.toByteArray();
            continue;
        }
        const QString port = QString::fromUtf8(line.first(gap));
        const QByteArray code = line.sliced(gap).trimmed().toByteArray();
        const QString device = PortName::devicePath(port);
        if (book.m_byDevice.contains(device)) {
            *error = QStringLiteral("wiersz %1: port %2 ma już kod").arg(number).arg(port);
            return std::nullopt;
        }
        book.m_byDevice.insert(device, code);
    }
    if (book.isEmpty()) {
        *error = QStringLiteral("plik nie zawiera kodu");
        return std::nullopt;
    }
    return book;
}

CodeBook CodeBook::common(const QByteArray &code)
{
    CodeBook book;
    book.m_common = code;
    return book;
}

std::optional<QByteArray> CodeBook::codeFor(const QString &port) const
{
    const auto found = m_byDevice.constFind(PortName::devicePath(port));
    if (found != m_byDevice.cend())
        return *found;
    return m_common;
}

bool CodeBook::readableByOthers(const QString &path)
{
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    return permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}
