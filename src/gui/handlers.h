// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "errorhandler.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <type_traits>
#include <utility>

// Every control is connected to its handler through onSignal(): the handler runs under the
// application-wide error handler, so an OperationError (a port that cannot be opened, a file
// that cannot be written, a reply with a missing entry) ends that handler with an error box
// and never crosses Qt's own code. A handler may take the signal's arguments or none.
//
//     onSignal(m_ui->BtReboot, &QPushButton::clicked, this, [this] { BtRebootClick(); });
//
// The error box is shown over the receiver's window. A page wires its buttons with onClicks().
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection onSignal(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    static_assert(std::is_base_of_v<QWidget, Receiver>,
                  "the receiver is the widget whose window shows the error box");
    QWidget *parent = receiver;
    return QObject::connect(sender, signal, receiver, [parent, handler](auto &&...arguments) {
        ErrorHandler::run(parent->window(), [&] {
            if constexpr (std::is_invocable_v<Handler, decltype(arguments)...>)
                handler(std::forward<decltype(arguments)>(arguments)...);
            else
                handler();
        });
    });
}

// A button of a page and the page's handler of its click.
template <typename Page> struct ButtonHandler
{
    QAbstractButton *button;
    void (Page::*handler)();
};

// The buttons of a page, each to its handler through onSignal(): the one form in which a page
// wires its buttons, as one table.
//
//     onClicks(this, {{m_ui->BtVIN, &EventsConfigPage::BtVINClick},
//                     {m_ui->BtHis, &EventsConfigPage::BtHisClick}});
template <typename Page>
void onClicks(Page *page, std::initializer_list<ButtonHandler<Page>> clicks)
{
    for (const ButtonHandler<Page> &click : clicks) {
        const auto handler = click.handler;
        onSignal(click.button, &QAbstractButton::clicked, page,
                 [page, handler] { (page->*handler)(); });
    }
}
