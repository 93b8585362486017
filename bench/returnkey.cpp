// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "returnkey.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <ctime>

namespace {

constexpr xcb_keysym_t kReturn = 0xff0d;

// CLOCK_MONOTONIC is not moved by changes to the wall clock, and ScreenWatch stamps with it too,
// so times from both can be subtracted.
qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

ReturnKey::~ReturnKey()
{
    // xcb_connect() hands back an object even when connecting fails, and that has to be released
    // as well. open() stores it before its first check, so its failure paths leave the release to
    // this destructor.
    if (m_connection)
        xcb_disconnect(static_cast<xcb_connection_t *>(m_connection));
}

bool ReturnKey::open(const QString &display, QString *error)
{
    auto *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    m_connection = connection;
    if (xcb_connection_has_error(connection)) {
        *error = QStringLiteral("cannot reach the X server at %1").arg(display);
        return false;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection, &xcb_test_id);
    if (!xtest || !xtest->present) {
        *error = QStringLiteral("the X server has no XTEST extension");
        return false;
    }
    // The key that gives Return in the server's keyboard map.
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Both ends are included: keycodes 8 to 255 make 248 keys.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)),
        nullptr);
    if (map) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        // The map is one flat table with a fixed number of symbols per key. With 7 per key and a
        // lowest keycode of 8, index 196 belongs to key 196 / 7 = 28, thus keycode 36. The search
        // ends at the first match.
        for (int i = 0; i < count * map->keysyms_per_keycode && !m_keycode; ++i)
            if (syms[i] == kReturn)
                m_keycode = uint8_t(setup->min_keycode + i / map->keysyms_per_keycode);
        free(map);
    }
    if (!m_keycode) {
        *error = QStringLiteral("no key gives Return on %1").arg(display);
        return false;
    }
    return true;
}

// Needs an open() that returned true, for both the connection and the keycode.
qint64 ReturnKey::press()
{
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    const qint64 at = nowNs();
    xcb_test_fake_input(connection, XCB_KEY_PRESS, m_keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Without this flush the press could wait in the output buffer for the release, and the time
    // taken above would lie too early.
    xcb_flush(connection);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, m_keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    // A round trip: both have been taken once the answer comes.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return at;
}
