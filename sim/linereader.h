#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

// Cuts the bytes the tool sends into lines. The tool ends its own commands with CR LF but a
// line typed into its console with CR alone, so CR, LF and CR LF each end one line. A CR LF
// split across two reads is still one line end: whether a CR was the last byte seen is kept
// here, as is the unfinished line, because the line arrives in arbitrary pieces.
class LineReader
{
public:
    // Returns the lines completed by data, without their line ends, oldest first.
    QByteArrayList feed(QByteArrayView data);
    QByteArray partial() const { return m_partial; }
    void clear();

private:
    QByteArray m_partial;
    bool m_afterCr = false;
};
