// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "linelayout.h"
#include "rowpainter.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPoint>
#include <QRawFont>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <vector>

class ConsoleBuffer;
class ConsoleScrollBar;
class LineTimes;

// Read-only view of the console buffer. It draws only what is visible, straight from the
// buffer's bytes, so that the cost of a received chunk does not depend on how much the
// console already holds or on how long the current line is.
//
// Flow: ConsoleBuffer::appended -> LineLayout::update (row index over the new bytes only)
// -> a display sync (scroll bar range, follow the end, repaint) -> paintEvent decodes the
// UTF-8 of the rows it has to draw alone. The view keeps no text of its own; the row index
// costs about 4 bytes a visual row.
//
// A controller at 115200 baud sends about a hundred small chunks a second all day, so display
// work is kept to what a person can see: a follow request syncs at once when the last sync
// is kFrameIntervalMs old, in the same wake-up as the chunk that asked for it; any other
// change waits for a timer, at most kLatestSyncMs after the last sync. When the view follows
// the end, the pixels already drawn are moved up (QWidget::scroll) and only what changed
// since the last sync is painted: the new rows, and the open row from where it ended.
//
// Positions (the selection, hit tests) are byte offsets into the buffer, so they stay valid
// while bytes are appended. Copied text has every line break (CR LF, CR, LF) turned into
// "\n"; invalid UTF-8 bytes become U+FFFD, as with QString::fromUtf8.
class ConsoleView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ConsoleView(QWidget *parent = nullptr);
    ~ConsoleView() override;

    void setBuffer(const ConsoleBuffer *buffer);
    const ConsoleBuffer *buffer() const { return m_buffer; }

    // Display syncs come at least kFrameIntervalMs apart (40 a second at most: a scrolling
    // console needs no more) and a change waits at most kLatestSyncMs after the last one.
    static constexpr int kFrameIntervalMs = 25;
    static constexpr int kLatestSyncMs = 80;

    // Brings the end of the text into view; the console does this after every change. The
    // scroll takes effect at once when the last display sync is kFrameIntervalMs old, else
    // with the next one; while the user drags a selection it waits for the mouse button's
    // release.
    void followEnd();
    // Shows what changed at once rather than with the next display sync: an answer the user
    // waits for.
    void showNow();
    // While held, followEnd() leaves the view where it is (a found match stays in sight as text
    // keeps coming); scrolling to the end by hand lets it go, with followResumed().
    void setFollowHeld(bool held);
    bool isFollowHeld() const { return m_followHeld; }
    // A selection is being dragged, the left button held down since it began.
    bool isSelecting() const { return m_selecting; }
    // Selects bytes [start, end), scrolls their first row into view and holds the following.
    void showMatch(qint64 start, qint64 end);

    bool hasSelection() const { return m_anchor != m_cursor; }
    // Byte offsets into the buffer; start <= end, equal when nothing is selected.
    qint64 selectionStart() const { return std::min(m_anchor, m_cursor); }
    qint64 selectionEnd() const { return std::max(m_anchor, m_cursor); }
    // Selects bytes [start, end) of the buffer (clamped to its size).
    void setSelection(qint64 start, qint64 end);
    void clearSelection();
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // The row index, as drawn: rowText() is a visual row's decoded text without its line
    // break. An empty console has one empty row, and so does a text that ends in a break.
    qint64 rowCount() const { return m_layout.rowCount(); }
    QString rowText(qint64 row) const;
    qint64 firstVisibleRow() const { return m_topRow; }
    // Byte offset of a row's first byte.
    qint64 rowStart(qint64 row) const { return m_layout.rowStart(row); }
    // Whole rows the viewport shows.
    int pageRows() const;
    // The receive time of each line, shown in a gutter left of the text when asked; the text
    // itself (copy, save, scanner) never holds the times.
    void setLineTimes(const LineTimes *times);
    void setTimesShown(bool shown);
    bool timesShown() const { return m_timesShown; }
    // What the gutter shows beside a row ("14:03:07.215", empty beside a line's later rows),
    // and the full date of the line a row belongs to, as its tool tip shows it.
    QString rowTimeText(qint64 row) const;
    QString lineDateText(qint64 row) const;
    // Bytes used by the row index, for the benchmark's figures.
    qint64 indexMemoryUsage() const { return m_layout.memoryUsage(); }

    // The console synced within the last frame's time: text streams in, and its next frame
    // is due within kLatestSyncMs.
    bool isStreaming() const
    {
        return m_sinceSync.isValid() && m_sinceSync.elapsed() < kLatestSyncMs + kFrameIntervalMs;
    }

signals:
    // A display sync marked what changed for painting.
    void synced();
    void selectionChanged();
    void followResumed();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void onAppended();
    void onCleared();
    void scheduleSync();
    void sync();
    // Marks the whole viewport for painting; the next sync paints no less.
    void updateAll();
    // Notes what the screen holds once the updates asked for are painted.
    void noteShown();
    // Where a row's characters end, in viewport coordinates.
    qreal rowContentRight(qint64 row) const;
    // Where the ink of rows [from, to) ends at the most, in viewport coordinates, remembering
    // each row's for the next sync: rows before unchangedBefore are taken from what the last
    // call remembered of them, when it holds them.
    int noteInkRight(qint64 from, qint64 unchangedBefore, qint64 to);
    // Walks the row's characters as they are drawn, left to right: visit(offset, length, cp,
    // x, advance) for each, x where it starts; a tab's advance reaches the next tab stop.
    // Stops early when visit returns false. Returns where the last character visited ends.
    // A template, so that each caller's visit is compiled into the loop.
    template <typename Visit> qreal walkRow(qint64 row, Visit &&visit) const;
    // Top of a row in viewport coordinates.
    int rowY(qint64 row) const;
    // Lays the whole text out again (new width or font), keeping the top row's text in view,
    // or the end.
    void relayout();
    void relayout(bool keepEnd);
    void applyFont();
    // Left edge of the text: right of the gutter when times are shown.
    int textLeft() const;
    bool startsLine(qint64 row) const;
    void drawTimes(QPainter &painter, qint64 firstRow, const QRect &area) const;

    qint64 textSize() const;
    const char *textData() const;
    // End of a row's characters, before its line break.
    qint64 rowContentEnd(qint64 row) const;
    qint64 rowEnd(qint64 row) const;
    qint64 maxTopRow() const;
    void setTopRow(qint64 row);
    void updateScrollBar();
    qint64 hitTest(const QPoint &pos) const;
    void setCursorOffset(qint64 offset);
    void autoScroll();
    void selectWordAt(qint64 offset);
    QString textOf(qint64 from, qint64 to) const;
    // Draws a row's characters from those that reach fromX on.
    void drawRow(QPainter &painter, qint64 row, qreal y, qreal fromX) const;
    // The same from glyph tiles with one image blit, for a row in the text colour with no
    // selection in it; false when the row needs the general path above.
    bool drawRowFromTiles(QPainter &painter, qint64 row, int y, qreal fromX) const;
    void drawRun(QPainter &painter, const QPointF &origin, const QString &run,
                 const std::vector<QPointF> &positions) const;

    const ConsoleBuffer *m_buffer = nullptr;
    LineLayout m_layout;
    QRawFont m_rawFont;
    mutable std::vector<quint32> m_glyphs;
    mutable RowPainter m_rowPainter;
    mutable bool m_tilesUsable = false; // for the paint under way
    // Characters of the row being drawn from tiles that are drawn over them instead.
    struct Overdrawn
    {
        char32_t cp;
        quint32 glyph;
        qreal x;
    };
    mutable std::vector<Overdrawn> m_overdrawn;
    int m_lineHeight = 13;
    const LineTimes *m_lineTimes = nullptr;
    bool m_timesShown = false;
    int m_gutterWidth = 80;
    qreal m_ascent = 10;

    qint64 m_topRow = 0;
    bool m_followPending = false;
    bool m_followHeld = false;
    QTimer m_syncTimer;
    QElapsedTimer m_sinceSync;
    // The last sync came from the timer, between two follow requests.
    bool m_lastSyncByTimer = false;
    // What the screen holds since the last sync or full paint: rows before the last of these
    // rows are drawn as they stand and never change; m_shownTop is the top row then.
    qint64 m_shownRows = 0;
    qint64 m_shownTop = 0;
    bool m_shownEmpty = true;
    qreal m_shownOpenEnd = 0; // where the text of the last of those rows ended, as it stays
    // Right of this the screen holds only background (viewport coordinates).
    int m_shownInkRight = 0;
    // Where the text of each row shown ends, from row m_rowRightsTop on; the second list is
    // the storage the next one is built in.
    std::vector<qreal> m_rowRights;
    std::vector<qreal> m_nextRowRights;
    qint64 m_rowRightsTop = 0;
    ConsoleScrollBar *m_scrollBar = nullptr;
    // The scroll bar holds an int: above 2^30 rows each step covers m_scrollScale rows.
    qint64 m_scrollScale = 1;
    bool m_settingScrollBar = false;

    qint64 m_anchor = 0;
    qint64 m_cursor = 0;
    bool m_selecting = false;
    QPoint m_dragPos;
    QTimer m_autoScrollTimer;
};
