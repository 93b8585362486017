// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "screenwatch.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <ctime>
#include <poll.h>

namespace {

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A lit pixel of the console: its text is green on black, and an underscore's row may be
// drawn at half strength where it falls between two pixel rows.
constexpr int kLitGreen = 40;

// True when some row of the 32-bit image (blue, green, red, pad) has markerPx lit pixels in a
// row.
bool showsMarker(const uint8_t *pixels, int width, int height, int stride, int markerPx)
{
    // The run starts afresh in each row, so lit pixels at the end of one row and the start of the
    // next don't add up. Only the green byte, at offset 1 of each pixel, is looked at.
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = pixels + qsizetype(y) * stride;
        int run = 0;
        for (int x = 0; x < width; ++x) {
            run = row[x * 4 + 1] >= kLitGreen ? run + 1 : 0;
            if (run >= markerPx)
                return true;
        }
    }
    return false;
}

} // namespace

ScreenWatch::~ScreenWatch()
{
    // A std::thread destroyed while still joinable ends the program, so the watcher is joined
    // first.
    stop();
}

// The connection belongs to this function until the thread starts, hence the disconnect on each
// failure path; from then on watch() closes it.
bool ScreenWatch::start(const QString &display, quint32 window, const QRect &area, int markerPx,
                        QString *error)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        *error = QStringLiteral("cannot reach the X server at %1").arg(display);
        xcb_disconnect(connection);
        return false;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        *error = QStringLiteral("the X server has no DAMAGE extension");
        xcb_disconnect(connection);
        return false;
    }
    // The extension answers nothing until its version has been asked for.
    free(xcb_damage_query_version_reply(
        connection,
        xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    m_area = area;
    m_markerPx = markerPx;
    // Cleared before the thread exists, so that a watch started after a stop() doesn't end at
    // once. The area and marker width are likewise set first, as the thread reads them without the
    // lock.
    m_stop = false;
    m_thread = std::thread([this, connection, window] { watch(connection, window); });
    return true;
}

void ScreenWatch::stop()
{
    // The thread sees the flag at its next pass, and its poll waits 50 ms at most, so an idle
    // screen doesn't hold up the join.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<qint64> ScreenWatch::appearances() const
{
    // The watcher may be appending, so the list is copied under the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_appearances;
}

void ScreenWatch::watch(void *opaque, quint32 window)
{
    auto *connection = static_cast<xcb_connection_t *>(opaque);
    // The server assigns event numbers to extensions at run time, so the damage event's number is
    // an offset from the base it reported.
    const uint8_t damageEvent =
        xcb_get_extension_data(connection, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
    const xcb_damage_damage_t damage = xcb_generate_id(connection);
    // Every drawing request reported as it is done; nothing to give back after each report.
    xcb_damage_create(connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(connection);
    bool shown = false;
    pollfd pfd{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!m_stop && !xcb_connection_has_error(connection)) {
        ::poll(&pfd, 1, 50);
        // All queued reports are drained before the image is read, so a burst of drawing requests
        // costs one read instead of one each.
        bool changed = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            // The top bit only marks events sent by another client and is masked off before
            // comparing.
            if ((event->response_type & 0x7f) == damageEvent) {
                const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                const QRect rect(notify->area.x, notify->area.y, notify->area.width,
                                 notify->area.height);
                changed = changed || rect.intersects(m_area);
                // Counts each damage report, also those outside the watched area.
                ++m_changes;
            }
            free(event);
        }
        if (!changed)
            continue;
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(m_area.x()),
                          int16_t(m_area.y()), uint16_t(m_area.width()), uint16_t(m_area.height()),
                          ~0u),
            nullptr);
        // Taken once the image has arrived, so the time includes the round trip and is never
        // earlier than the drawing it shows.
        const qint64 at = nowNs();
        // Without an image the shown state stays as it was, so a failed read can't make the marker
        // seem to vanish and appear again.
        if (!image)
            continue;
        ++m_reads;
        const int length = xcb_get_image_data_length(image);
        // The row length comes from the reply: 8000 bytes for 20 rows give 400 per row, enough for
        // 100 pixels of 4 bytes. A shorter row, as from a 16-bit screen, counts as no marker,
        // which keeps showsMarker() within the data.
        const int stride = m_area.height() > 0 ? length / m_area.height() : 0;
        const bool now =
            stride >= m_area.width() * 4 && showsMarker(xcb_get_image_data(image), m_area.width(),
                                                        m_area.height(), stride, m_markerPx);
        free(image);
        // Only the change from absent to present is recorded. Reads that find absent, present,
        // present, absent, present give two times.
        if (now && !shown) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_appearances.push_back(at);
        }
        shown = now;
    }
    // The thread closes the connection it was given, whether it was stopped or the connection
    // failed.
    xcb_damage_destroy(connection, damage);
    xcb_disconnect(connection);
}
