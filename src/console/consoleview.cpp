// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "consoleview.h"

#include "consolescrollbar.h"
#include "link/consolebuffer.h"
#include "link/linetimes.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace {
// Space around the text, as QPlainTextEdit's document margin.
constexpr int kMargin = 4;
constexpr int kAutoScrollIntervalMs = 50;
// Scroll bar values are ints; keep well inside their range.
constexpr qint64 kScrollSteps = qint64(1) << 30;
// A mouse selection goes to the X11 primary selection only up to this size: decoding a
// gigabyte on every mouse release would stall the window.
constexpr qint64 kPrimarySelectionLimit = 1 << 20;

bool isWordByte(uchar b)
{
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
           (b >= 'A' && b <= 'Z') || b == '_';
}

bool isContinuation(uchar b)
{
    return (b & 0xc0) == 0x80;
}
} // namespace

ConsoleView::ConsoleView(QWidget *parent) : QAbstractScrollArea(parent), m_layout(QFont())
{
    m_scrollBar = new ConsoleScrollBar;
    setVerticalScrollBar(m_scrollBar);
    // The bar is always shown, so the area's own reaction to a new range (a queued re-layout of
    // its children) changes nothing, yet it would cost a posted event and a layout pass with
    // every frame of streaming text.
    disconnect(m_scrollBar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, QColor(0, 128, 0));
    viewport()->setPalette(palette);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    applyFont();

    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] {
        sync();
        m_lastSyncByTimer = true;
    });
    m_autoScrollTimer.setInterval(kAutoScrollIntervalMs);
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &ConsoleView::autoScroll);

    verticalScrollBar()->setSingleStep(1);
    updateScrollBar();
}

ConsoleView::~ConsoleView() = default;

void ConsoleView::setBuffer(const ConsoleBuffer *buffer)
{
    if (m_buffer)
        disconnect(m_buffer, nullptr, this, nullptr);
    m_buffer = buffer;
    if (m_buffer) {
        connect(m_buffer, &ConsoleBuffer::appended, this, &ConsoleView::onAppended);
        connect(m_buffer, &ConsoleBuffer::cleared, this, &ConsoleView::onCleared);
        connect(m_buffer, &QObject::destroyed, this, [this] {
            m_buffer = nullptr;
            onCleared();
        });
    }
    clearSelection();
    m_topRow = 0;
    relayout();
    followEnd();
}

void ConsoleView::followEnd()
{
    if (m_followHeld)
        return;
    m_followPending = true;
    // While text streams in, chunks come every few milliseconds: syncing with the chunk that
    // finds the last sync old enough saves the event loop a wake-up of its own for the timer.
    // After a sync of the timer's the next request syncs at once as well: text that comes in
    // frames of its own (the link paces a steady talk) is then shown with each frame rather
    // than a timer's period behind it.
    if (!m_sinceSync.isValid() || m_sinceSync.elapsed() >= kFrameIntervalMs || m_lastSyncByTimer) {
        m_syncTimer.stop();
        sync();
    } else {
        scheduleSync();
    }
}

void ConsoleView::showNow()
{
    if (!m_syncTimer.isActive())
        return; // nothing waits for a sync
    m_syncTimer.stop();
    sync();
}

void ConsoleView::setFollowHeld(bool held)
{
    m_followHeld = held;
    if (held)
        m_followPending = false;
}

void ConsoleView::showMatch(qint64 start, qint64 end)
{
    setFollowHeld(true);
    setSelection(start, end);
    const qint64 row = m_layout.rowOf(std::clamp<qint64>(start, 0, textSize()));
    const int page = pageRows();
    // A match already in sight stays where it is; another is brought to the middle.
    if (row < m_topRow || row >= m_topRow + page)
        setTopRow(row - page / 2);
}

void ConsoleView::setSelection(qint64 start, qint64 end)
{
    const qint64 size = textSize();
    start = std::clamp<qint64>(start, 0, size);
    end = std::clamp<qint64>(end, 0, size);
    if (start == m_anchor && end == m_cursor)
        return;
    m_anchor = start;
    m_cursor = end;
    updateAll();
    emit selectionChanged();
}

void ConsoleView::clearSelection()
{
    setSelection(m_cursor, m_cursor);
}

QString ConsoleView::selectedText() const
{
    return textOf(selectionStart(), selectionEnd());
}

void ConsoleView::selectAll()
{
    setSelection(0, textSize());
}

void ConsoleView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

QString ConsoleView::rowText(qint64 row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return textOf(m_layout.rowStart(row), rowContentEnd(row));
}

void ConsoleView::onAppended()
{
    if (!m_buffer)
        return;
    if (m_buffer->size() < m_layout.scanned()) {
        relayout(); // not an append after all; never happens with ConsoleBuffer's API
        return;
    }
    m_layout.update(m_buffer->bytes());
    scheduleSync();
}

void ConsoleView::onCleared()
{
    m_layout.clear();
    m_topRow = 0;
    m_selecting = false;
    m_autoScrollTimer.stop();
    const bool hadSelection = hasSelection();
    m_anchor = m_cursor = 0;
    if (hadSelection)
        emit selectionChanged();
    // New text starts at the top row, whatever was shown there.
    m_shownRows = 0;
    m_shownOpenEnd = 0;
    scheduleSync();
}

void ConsoleView::scheduleSync()
{
    if (m_syncTimer.isActive())
        return;
    // After a pause the timeout is zero, which still lets the rest of the change run first:
    // the console's follow request comes after the append and syncs itself.
    const qint64 since = m_sinceSync.isValid() ? m_sinceSync.elapsed() : kLatestSyncMs;
    m_syncTimer.start(int(std::clamp<qint64>(kLatestSyncMs - since, 0, kLatestSyncMs)));
}

void ConsoleView::sync()
{
    m_sinceSync.start();
    m_lastSyncByTimer = false;
    // While the user drags a selection the view stays put; the release catches up.
    if (m_followPending && !m_selecting) {
        m_followPending = false;
        m_topRow = maxTopRow();
    }
    updateScrollBar();

    const bool empty = textSize() == 0;
    const qint64 moved = m_topRow - m_shownTop;
    const qint64 firstChanged = std::max<qint64>(0, m_shownRows - 1);
    const int page = pageRows();
    if (empty != m_shownEmpty || moved < 0 || moved > page) {
        updateAll();
        emit synced();
        return;
    }
    // Right of the ink of every row shown, before this sync and after it, the screen holds
    // only background: what moves and what is painted again ends there. Short lines leave
    // most of the width black, and every pixel moved or painted is copied to the display.
    const int width = viewport()->width();
    const int height = viewport()->height();
    // New in view are the rows from the one that was open on: and, when the person had
    // looked back, the rows below what was shown, which the move uncovers.
    const qint64 lastVisible = std::min(rowCount(), m_topRow + page + 1);
    const qint64 firstNew = std::max(m_topRow, std::min(firstChanged, m_shownTop + page));
    // What moves and what is painted reaches as far as the ink shown before; afterwards only
    // the rows left in view count, so a long row's width goes with it once it has scrolled
    // out of sight.
    const int shownRight = std::min(width, noteInkRight(m_topRow, firstNew, lastVisible));
    const int right = std::max(m_shownInkRight, shownRight);
    // Only the band of whole rows moves; the margins above and below it stay blank.
    if (moved > 0)
        viewport()->scroll(0, -int(moved) * m_lineHeight,
                           QRect(0, kMargin, right, page * m_lineHeight));
    // Rows from the one that was open at the last sync may have changed; below the text
    // there is only background. That row itself changed only from where its text ended then
    // (it grew) or where it ends now (its last word wrapped onto the next row).
    const int top = rowY(firstChanged);
    if (top < height) {
        // A glyph's ink may reach left of where it starts: one wide character's room more.
        const qreal from =
            std::min(m_shownOpenEnd, rowContentRight(firstChanged)) - m_layout.advance('W');
        // With the times shown, a row that was empty at the last sync may now start a line,
        // whose time is drawn in the gutter left of the text.
        const int left = m_timesShown ? 0 : std::clamp(int(std::floor(from)), 0, right);
        if (left < right)
            viewport()->update(left, top, right - left, m_lineHeight);
        if (top + m_lineHeight < height)
            viewport()->update(0, top + m_lineHeight, right, height - top - m_lineHeight);
    }
    noteShown();
    m_shownInkRight = shownRight;
    emit synced();
}

void ConsoleView::updateAll()
{
    viewport()->update();
    noteShown();
    m_shownInkRight = std::min(
        viewport()->width(),
        noteInkRight(m_topRow, m_topRow, std::min(rowCount(), m_topRow + pageRows() + 1)));
}

int ConsoleView::noteInkRight(qint64 from, qint64 unchangedBefore, qint64 to)
{
    m_nextRowRights.clear();
    qreal right = textLeft();
    for (qint64 row = from; row < to; ++row) {
        const qint64 known = row - m_rowRightsTop;
        const qreal rowRight = row < unchangedBefore && known >= 0 &&
                                       known < qint64(m_rowRights.size())
                                   ? m_rowRights[std::size_t(known)]
                                   : rowContentRight(row);
        m_nextRowRights.push_back(rowRight);
        right = std::max(right, rowRight);
    }
    m_rowRights.swap(m_nextRowRights);
    m_rowRightsTop = from;
    // A glyph's ink may reach past its advance, and a selected line break shows as a box
    // after the row's text: two wide characters' room covers both.
    return int(std::ceil(right + 2 * m_layout.advance('W')));
}

void ConsoleView::noteShown()
{
    m_shownRows = rowCount();
    m_shownTop = m_topRow;
    m_shownEmpty = textSize() == 0;
    // The bytes of a character cut off by the end show as one U+FFFD each until its rest
    // arrives, and then all of them turn into that character: the open row stays as drawn
    // only up to where they start.
    const qint64 cutOff = m_layout.scanned();
    m_shownOpenEnd = walkRow(rowCount() - 1, [cutOff](qint64 offset, int, char32_t, qreal, qreal) {
        return offset < cutOff;
    });
}

template <typename Visit> qreal ConsoleView::walkRow(qint64 row, Visit &&visit) const
{
    const char *data = textData();
    const qint64 contentEnd = rowContentEnd(row);
    const qreal left = textLeft();
    qreal x = left;
    for (qint64 offset = m_layout.rowStart(row); offset < contentEnd;) {
        char32_t cp;
        const int length = LineLayout::decodeShown(data + offset, data + contentEnd, &cp);
        const qreal advance = cp == '\t' ? LineLayout::tabAdvance(x - left) : m_layout.advance(cp);
        if (!visit(offset, length, cp, x, advance))
            break;
        x += advance;
        offset += length;
    }
    return x;
}

qreal ConsoleView::rowContentRight(qint64 row) const
{
    return walkRow(row, [](qint64, int, char32_t, qreal, qreal) { return true; });
}

int ConsoleView::rowY(qint64 row) const
{
    const qint64 y = kMargin + (row - m_topRow) * m_lineHeight;
    return int(std::clamp<qint64>(y, -m_lineHeight, viewport()->height() + m_lineHeight));
}

void ConsoleView::relayout()
{
    relayout(m_topRow >= maxTopRow());
}

void ConsoleView::relayout(bool keepEnd)
{
    const qint64 topOffset = m_layout.rowStart(std::min(m_topRow, rowCount() - 1));
    m_layout.setWidth(viewport()->width() - kMargin - textLeft());
    if (m_buffer)
        m_layout.update(m_buffer->bytes());
    m_topRow = keepEnd ? maxTopRow() : m_layout.rowOf(topOffset);
    updateScrollBar();
    updateAll();
}

void ConsoleView::applyFont()
{
    // The layout turns kerning and shaping off; rows are drawn with its font.
    m_layout.setFont(font());
    const QFontMetricsF metrics(m_layout.font());
    m_lineHeight = std::max(1, int(std::ceil(metrics.lineSpacing())));
    m_ascent = metrics.ascent();
    m_rawFont = QRawFont::fromFont(m_layout.font());
    m_gutterWidth = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("00:00:00.000")))) + 8;
}

qint64 ConsoleView::textSize() const
{
    return m_buffer ? m_buffer->size() : 0;
}

const char *ConsoleView::textData() const
{
    return m_buffer ? m_buffer->data().constData() : nullptr;
}

qint64 ConsoleView::rowEnd(qint64 row) const
{
    return row + 1 < rowCount() ? m_layout.rowStart(row + 1) : textSize();
}

qint64 ConsoleView::rowContentEnd(qint64 row) const
{
    qint64 end = rowEnd(row);
    if (row + 1 < rowCount()) {
        // Only the last bytes of a row can be a line break.
        const qint64 start = m_layout.rowStart(row);
        const char *data = textData();
        if (end > start && data[end - 1] == '\n')
            --end;
        if (end > start && data[end - 1] == '\r')
            --end;
    }
    return end;
}

int ConsoleView::pageRows() const
{
    return std::max(1, (viewport()->height() - 2 * kMargin) / m_lineHeight);
}

qint64 ConsoleView::maxTopRow() const
{
    return std::max<qint64>(0, rowCount() - pageRows());
}

void ConsoleView::setTopRow(qint64 row)
{
    m_topRow = std::clamp<qint64>(row, 0, maxTopRow());
    updateScrollBar();
    updateAll();
}

void ConsoleView::updateScrollBar()
{
    const qint64 maxTop = maxTopRow();
    m_topRow = std::clamp<qint64>(m_topRow, 0, maxTop);
    m_scrollScale = maxTop / kScrollSteps + 1;
    const int maximum = int((maxTop + m_scrollScale - 1) / m_scrollScale);
    const int value = m_topRow == maxTop ? maximum : int(m_topRow / m_scrollScale);

    m_settingScrollBar = true;
    m_scrollBar->setState(maximum, int(std::max<qint64>(1, pageRows() / m_scrollScale)), value);
    m_settingScrollBar = false;
}

void ConsoleView::scrollContentsBy(int, int)
{
    if (m_settingScrollBar)
        return;
    const QScrollBar *bar = verticalScrollBar();
    m_topRow = bar->value() == bar->maximum() ? maxTopRow() : bar->value() * m_scrollScale;
    updateAll();
    // The user has gone back to the newest text: it is followed again.
    if (m_followHeld && m_topRow >= maxTopRow()) {
        m_followHeld = false;
        emit followResumed();
    }
}

bool ConsoleView::viewportEvent(QEvent *event)
{
    // Over the gutter, the date of the line's receive time; elsewhere the console's own hint.
    if (event->type() == QEvent::ToolTip && m_timesShown) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (help->pos().x() < textLeft()) {
            const qint64 row = m_topRow + (help->pos().y() - kMargin) / m_lineHeight;
            const QString date = lineDateText(row);
            if (!date.isEmpty()) {
                QToolTip::showText(help->globalPos(), date, viewport());
                return true;
            }
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool ConsoleView::event(QEvent *event)
{
    // Keep Ctrl+C and Ctrl+A for the console even where a window shortcut uses them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ConsoleView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyFont();
        relayout();
    }
}

void ConsoleView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The event is the viewport's, which already has its new size. A view showing the end
    // keeps showing it; a new width re-wraps the whole text.
    const int oldPageRows = std::max(1, (event->oldSize().height() - 2 * kMargin) / m_lineHeight);
    const bool atEnd = m_topRow >= rowCount() - oldPageRows;
    if (std::max(1, viewport()->width() - kMargin - textLeft()) != m_layout.width()) {
        relayout(atEnd);
    } else {
        if (atEnd)
            m_topRow = maxTopRow();
        updateScrollBar();
        updateAll();
    }
}

void ConsoleView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPalette &palette = viewport()->palette();
    painter.fillRect(event->rect(), palette.color(QPalette::Base));
    painter.setFont(m_layout.font());

    if (textSize() == 0)
        return;
    m_tilesUsable = m_rowPainter.setStyle(m_rawFont, palette.color(QPalette::Text),
                                          palette.color(QPalette::Base), m_ascent, m_lineHeight,
                                          painter.device()->devicePixelRatio());

    // Only the rows the paint covers: after a scroll that is the few new ones.
    const QRect area = event->rect();
    const qint64 top = std::clamp<qint64>(m_topRow, 0, rowCount() - 1);
    const qint64 first = top + std::max(0, (area.top() - kMargin) / m_lineHeight);
    for (qint64 row = first; row < rowCount(); ++row) {
        const int y = kMargin + int(row - top) * m_lineHeight;
        if (y > area.bottom())
            break;
        drawRow(painter, row, y, area.left());
    }
    if (m_timesShown && area.left() < textLeft())
        drawTimes(painter, first, area);
}

int ConsoleView::textLeft() const
{
    return m_timesShown ? kMargin + m_gutterWidth : kMargin;
}

void ConsoleView::setLineTimes(const LineTimes *times)
{
    m_lineTimes = times;
    if (m_timesShown)
        updateAll();
}

void ConsoleView::setTimesShown(bool shown)
{
    if (shown == m_timesShown)
        return;
    m_timesShown = shown;
    // The text starts right of the gutter: the rows wrap at another width.
    relayout();
}

bool ConsoleView::startsLine(qint64 row) const
{
    const qint64 start = m_layout.rowStart(row);
    if (start == 0)
        return true;
    const char *data = textData();
    const char before = data[start - 1];
    return before == '\n' || (before == '\r' && (start >= textSize() || data[start] != '\n'));
}

QString ConsoleView::rowTimeText(qint64 row) const
{
    // The empty row after a final line break has no byte, and so no time, yet.
    if (!m_lineTimes || row < 0 || row >= rowCount() || m_layout.rowStart(row) >= textSize() ||
        !startsLine(row))
        return {};
    const qint64 time = m_lineTimes->timeAt(m_layout.rowStart(row));
    return time < 0 ? QString()
                    : QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString ConsoleView::lineDateText(qint64 row) const
{
    if (!m_lineTimes || row < 0 || row >= rowCount() || textSize() == 0)
        return {};
    // The line's first row; a line of many rows is looked back over a bounded way.
    for (qint64 first = row; first >= 0 && row - first < 100000; --first) {
        if (startsLine(first)) {
            const qint64 time = m_lineTimes->timeAt(m_layout.rowStart(first));
            return time < 0 ? QString()
                            : QDateTime::fromMSecsSinceEpoch(time).toString(
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        }
    }
    return {};
}

void ConsoleView::drawTimes(QPainter &painter, qint64 firstRow, const QRect &area) const
{
    const QRect gutter(0, area.top(), textLeft() - 2, area.height());
    painter.fillRect(gutter, viewport()->palette().color(QPalette::Base));
    painter.setPen(QColor(110, 110, 110));
    const qint64 top = std::clamp<qint64>(m_topRow, 0, rowCount() - 1);
    for (qint64 row = firstRow; row < rowCount(); ++row) {
        const int y = kMargin + int(row - top) * m_lineHeight;
        if (y > area.bottom())
            break;
        const QString time = rowTimeText(row);
        if (!time.isEmpty())
            painter.drawText(QPointF(kMargin, y + m_ascent), time);
    }
}

void ConsoleView::drawRow(QPainter &painter, qint64 row, qreal y, qreal fromX) const
{
    if (drawRowFromTiles(painter, row, int(y), fromX))
        return;
    const QPalette &palette = viewport()->palette();
    const qint64 contentEnd = rowContentEnd(row);
    const qint64 selStart = selectionStart();
    const qint64 selEnd = selectionEnd();
    const qreal baseline = y + m_ascent;
    // Characters that end this far left of fromX are not drawn: the pixels there stay as
    // they are. The slack covers glyphs whose ink reaches past their advance.
    const qreal skipBefore = fromX - 2 * m_layout.advance('W');

    // Runs of characters drawn with one glyph run each; a run ends at a tab (drawn as a gap)
    // and at the edges of the selection.
    QString run;
    std::vector<QPointF> positions;
    qreal runX = textLeft();
    bool runSelected = false;
    // Draws the run, which ends where x is.
    auto flush = [&](qreal x) {
        if (run.isEmpty())
            return;
        if (runSelected) {
            painter.fillRect(QRectF(runX, y, x - runX, m_lineHeight),
                             palette.color(QPalette::Highlight));
            painter.setPen(palette.color(QPalette::HighlightedText));
        } else {
            painter.setPen(palette.color(QPalette::Text));
        }
        drawRun(painter, QPointF(runX, baseline), run, positions);
        run.clear();
        positions.clear();
    };

    const qreal end = walkRow(row, [&](qint64 offset, int, char32_t cp, qreal x, qreal advance) {
        if (x + advance < skipBefore) {
            runX = x + advance;
            return true;
        }
        const bool selected = offset >= selStart && offset < selEnd;
        if (selected != runSelected || cp == '\t') {
            flush(x);
            runSelected = selected;
            runX = x;
        }
        if (cp == '\t') {
            if (selected)
                painter.fillRect(QRectF(x, y, advance, m_lineHeight),
                                 palette.color(QPalette::Highlight));
            runX = x + advance;
            return true;
        }
        positions.emplace_back(x - runX, 0);
        if (cp > 0xffff) {
            run.append(QChar::highSurrogate(cp));
            run.append(QChar::lowSurrogate(cp));
        } else {
            run.append(QChar(char16_t(cp)));
        }
        return true;
    });
    flush(end);

    // A selected line break shows as a small box after the row's text.
    if (contentEnd < rowEnd(row) && selStart <= contentEnd && selEnd > contentEnd)
        painter.fillRect(QRectF(end, y, m_layout.advance(' '), m_lineHeight),
                         palette.color(QPalette::Highlight));
}

bool ConsoleView::drawRowFromTiles(QPainter &painter, qint64 row, int y, qreal fromX) const
{
    const qint64 start = m_layout.rowStart(row);
    // The selection's highlight, the line break's box included, is drawn by drawRow only.
    if (!m_tilesUsable ||
        (hasSelection() && selectionStart() < rowEnd(row) && selectionEnd() > start))
        return false;
    const qreal skipBefore = fromX - 2 * m_layout.advance('W');

    m_rowPainter.begin(viewport()->width());
    GlyphTiles &tiles = m_rowPainter.tiles();
    // A character the font lacks (glyph 0) needs Qt's font fallback, and a glyph whose ink
    // reaches out of the row has no tile: both are drawn over the row's tiles, each alone at
    // its place. The rest of the row is drawn from tiles all the same, so that the row looks
    // alike whether it is painted whole or only from its new text on, where such a
    // character has just come in.
    m_overdrawn.clear();
    walkRow(row, [&](qint64, int, char32_t cp, qreal x, qreal advance) {
        if (cp == '\t' || x + advance < skipBefore)
            return true;
        const quint32 glyph = tiles.glyphFor(cp);
        if (glyph == 0 || !m_rowPainter.addGlyph(glyph, x))
            m_overdrawn.push_back({cp, glyph, x});
        return true;
    });
    m_rowPainter.finish(painter, QPoint(0, y), fromX);
    if (m_overdrawn.empty())
        return true;
    painter.setPen(viewport()->palette().color(QPalette::Text));
    for (const Overdrawn &character : m_overdrawn) {
        const QPointF origin(character.x, y + m_ascent);
        if (character.glyph != 0) {
            QGlyphRun glyphs;
            glyphs.setRawFont(m_rawFont);
            const QPointF position(0, 0);
            glyphs.setRawData(&character.glyph, &position, 1);
            painter.drawGlyphRun(origin, glyphs);
        } else {
            painter.drawText(origin, QString::fromUcs4(&character.cp, 1));
        }
    }
    return true;
}

void ConsoleView::drawRun(QPainter &painter, const QPointF &origin, const QString &run,
                          const std::vector<QPointF> &positions) const
{
    // The layout has already placed every character, and its font neither kerns nor shapes:
    // the glyphs go straight to the painter, with no text layout on the way. A character the
    // font lacks needs Qt's font fallback, which only drawText does.
    m_glyphs.resize(size_t(run.size()));
    int count = int(run.size());
    const bool mapped =
        m_rawFont.isValid() &&
        m_rawFont.glyphIndexesForChars(run.constData(), int(run.size()), m_glyphs.data(), &count) &&
        count == int(positions.size()) &&
        std::find(m_glyphs.begin(), m_glyphs.begin() + count, 0u) == m_glyphs.begin() + count;
    if (!mapped) {
        painter.drawText(origin, run);
        return;
    }
    QGlyphRun glyphs;
    glyphs.setRawFont(m_rawFont);
    glyphs.setRawData(m_glyphs.data(), positions.data(), count);
    painter.drawGlyphRun(origin, glyphs);
}

QString ConsoleView::textOf(qint64 from, qint64 to) const
{
    if (from >= to)
        return {};
    const char *data = textData();
    const char *p = data + from;
    const char *end = data + to;
    // Starting between the CR and LF of one break: the LF is part of a break outside.
    if (from > 0 && data[from - 1] == '\r' && *p == '\n')
        ++p;

    // Never more UTF-16 units than bytes.
    QString text;
    text.resize(to - from);
    QChar *out = text.data();
    while (p < end) {
        const uchar b = uchar(*p);
        if (b < 0x80) {
            ++p;
            if (b == '\r') {
                *out++ = u'\n';
                if (p < end && *p == '\n')
                    ++p;
            } else {
                *out++ = QChar(b);
            }
            continue;
        }
        char32_t cp;
        const int length = LineLayout::decodeShown(p, end, &cp);
        p += length;
        if (cp > 0xffff) {
            *out++ = QChar::highSurrogate(cp);
            *out++ = QChar::lowSurrogate(cp);
        } else {
            *out++ = QChar(char16_t(cp));
        }
    }
    text.truncate(out - text.constData());
    return text;
}

qint64 ConsoleView::hitTest(const QPoint &pos) const
{
    if (textSize() == 0)
        return 0;
    const qint64 row = std::clamp<qint64>(
        m_topRow + qint64(std::floor(qreal(pos.y() - kMargin) / m_lineHeight)), 0, rowCount() - 1);
    qint64 hit = rowContentEnd(row);
    walkRow(row, [&](qint64 offset, int, char32_t, qreal x, qreal advance) {
        if (pos.x() >= x + advance / 2)
            return true;
        hit = offset;
        return false;
    });
    return hit;
}

void ConsoleView::setCursorOffset(qint64 offset)
{
    setSelection(m_anchor, offset);
}

void ConsoleView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ConsoleView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const qint64 offset = hitTest(event->position().toPoint());
    if (event->modifiers() & Qt::ShiftModifier)
        setCursorOffset(offset);
    else
        setSelection(offset, offset);
    m_selecting = true;
    m_dragPos = event->position().toPoint();
    event->accept();
}

void ConsoleView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_dragPos = event->position().toPoint();
    setCursorOffset(hitTest(m_dragPos));
    const bool outside = m_dragPos.y() < 0 || m_dragPos.y() >= viewport()->height();
    if (outside && !m_autoScrollTimer.isActive())
        m_autoScrollTimer.start();
    else if (!outside)
        m_autoScrollTimer.stop();
    event->accept();
}

void ConsoleView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    m_autoScrollTimer.stop();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection() &&
        selectionEnd() - selectionStart() <= kPrimarySelectionLimit)
        clipboard->setText(selectedText(), QClipboard::Selection);
    if (m_followPending)
        scheduleSync();
    event->accept();
}

void ConsoleView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    selectWordAt(hitTest(event->position().toPoint()));
    // Dragging on extends the selection from the word's start; the release ends it.
    m_selecting = true;
    m_dragPos = event->position().toPoint();
    event->accept();
}

void ConsoleView::autoScroll()
{
    const int height = viewport()->height();
    qint64 rows = 0;
    if (m_dragPos.y() < 0)
        rows = -(1 + qint64(-m_dragPos.y()) / m_lineHeight);
    else if (m_dragPos.y() >= height)
        rows = 1 + qint64(m_dragPos.y() - height) / m_lineHeight;
    if (rows == 0 || !m_selecting) {
        m_autoScrollTimer.stop();
        return;
    }
    setTopRow(m_topRow + rows);
    setCursorOffset(hitTest(m_dragPos));
}

void ConsoleView::selectWordAt(qint64 offset)
{
    const char *data = textData();
    const qint64 size = textSize();
    if (offset >= size && offset > 0)
        offset = size - 1;
    if (size == 0)
        return;
    // Clicked just after a word's last character: that word.
    if (!isWordByte(uchar(data[offset])) && offset > 0 && isWordByte(uchar(data[offset - 1])))
        --offset;
    if (!isWordByte(uchar(data[offset]))) {
        char32_t cp;
        const int length = LineLayout::decodeShown(data + offset, data + size, &cp);
        if (cp != '\r' && cp != '\n')
            setSelection(offset, offset + length);
        return;
    }
    // Bounded, so a word of a gigabyte without blanks costs no more than a row's worth.
    qint64 start = offset;
    const qint64 lowest = std::max<qint64>(0, offset - LineLayout::kMaxRowBytes);
    while (start > lowest && isWordByte(uchar(data[start - 1])))
        --start;
    while (start < offset && isContinuation(uchar(data[start])))
        ++start;
    qint64 end = offset;
    const qint64 highest = std::min<qint64>(size, offset + LineLayout::kMaxRowBytes);
    while (end < highest && isWordByte(uchar(data[end])))
        ++end;
    while (end > offset + 1 && end < size && isContinuation(uchar(data[end])))
        --end;
    setSelection(start, end);
}

void ConsoleView::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(QStringLiteral("Kopiuj"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, &ConsoleView::copy);
    QAction *selectAllAction = menu->addAction(QStringLiteral("Zaznacz wszystko"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(textSize() > 0);
    connect(selectAllAction, &QAction::triggered, this, &ConsoleView::selectAll);
    menu->popup(event->globalPos());
}
