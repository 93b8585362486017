// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "findbar.h"

#include "consolesearch.h"
#include "consoleview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

// Runs a text search over the console from a bar that starts hidden, and shows its result in the
// view. Edits and the case box go through restart(), which hands the pattern to the ConsoleSearch;
// the buttons, Enter and F3 step between matches. Answers come back as signals: matchChanged moves
// the view's selection, stateChanged rewrites the count label. attach() has to run before the bar
// is opened or searched, because the handlers use the view and the search without a null check.
FindBar::FindBar(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setPlaceholderText(QStringLiteral("Znajdź"));
    m_text->setClearButtonEnabled(true);
    m_text->installEventFilter(this);
    layout->addWidget(m_text, 1);

    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("FindPrevious"));
    m_previous->setArrowType(Qt::UpArrow);
    m_previous->setToolTip(QStringLiteral("Poprzednie wystąpienie (Shift+Enter, Shift+F3)"));
    layout->addWidget(m_previous);

    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("FindNext"));
    m_next->setArrowType(Qt::DownArrow);
    m_next->setToolTip(QStringLiteral("Następne wystąpienie (Enter, F3)"));
    layout->addWidget(m_next);

    m_caseSensitive = new QCheckBox(QStringLiteral("Uwzględniaj wielkość liter"), this);
    m_caseSensitive->setObjectName(QStringLiteral("FindCaseSensitive"));
    layout->addWidget(m_caseSensitive);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("FindCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setMinimumWidth(110);
    layout->addWidget(m_count);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("FindClose"));
    m_close->setText(QStringLiteral("✕"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Zamknij (Escape)"));
    layout->addWidget(m_close);

    // F3 works wherever the focus is in the window, while the bar is shown (a shortcut of a
    // hidden widget does not fire).
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setContext(Qt::WindowShortcut);
    connect(f3, &QShortcut::activated, this, &FindBar::next);
    auto *shiftF3 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    shiftF3->setContext(Qt::WindowShortcut);
    connect(shiftF3, &QShortcut::activated, this, &FindBar::previous);

    connect(m_text, &QLineEdit::textChanged, this, &FindBar::restart);
    connect(m_caseSensitive, &QCheckBox::toggled, this, &FindBar::restart);
    connect(m_next, &QToolButton::clicked, this, &FindBar::next);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::previous);
    connect(m_close, &QToolButton::clicked, this, &FindBar::dismiss);
    hide();
}

// Defined here, where consolesearch.h is included, because destroying the search needs its
// complete type.
FindBar::~FindBar() = default;

void FindBar::attach(ConsoleView *view, const ConsoleBuffer *buffer)
{
    m_view = view;
    m_search = std::make_unique<ConsoleSearch>(buffer);
    connect(m_search.get(), &ConsoleSearch::matchChanged, this, &FindBar::showMatch);
    connect(m_search.get(), &ConsoleSearch::stateChanged, this, &FindBar::showState);
    // Escape in the console, where a click on the match puts the focus, works as in the bar.
    m_view->installEventFilter(this);
}

// Selecting the old text lets the next key typed replace it. Neither call changes the text, so
// opening alone starts no search.
void FindBar::open()
{
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void FindBar::dismiss()
{
    // A call while the bar is hidden must not take the focus or scroll the console to its end.
    if (!isVisible())
        return;
    // Forgets the match and its count: the console changes while the bar is closed.
    m_search->start(QString(), false, 0);
    hide();
    // The hold has to go first: followEnd() leaves a held view where it is.
    m_view->setFollowHeld(false);
    m_view->followEnd();
    m_view->setFocus(Qt::OtherFocusReason);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Escape is taken from the console, and only while the bar is visible; its
        // other keys pass on to the view.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            keyPressEvent(key);
            return true;
        }
    }
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The modifier is tested as a bit, since Enter on the keypad also carries the keypad
            // modifier.
            if (key->modifiers() & Qt::ShiftModifier)
                previous();
            else
                next();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Escape works in two steps: the first stops a running search and leaves the bar open, the next
// closes it.
void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_search->isRunning())
            m_search->stop();
        else
            dismiss();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void FindBar::restart()
{
    // Typing on keeps the match in place while it still fits; a first text looks from the top
    // of what the user sees.
    const qint64 anchor =
        m_search->hasMatch() ? m_search->matchStart() : m_view->rowStart(m_view->firstVisibleRow());
    m_search->start(m_text->text(), m_caseSensitive->isChecked(), anchor);
}

// dismiss() empties the search's pattern but leaves the text in the field. After reopening, Enter
// or F3 therefore has to start that text again before there are matches to step through.
void FindBar::next()
{
    if (!m_search->hasPattern())
        restart();
    else
        m_search->findNext();
}

void FindBar::previous()
{
    if (!m_search->hasPattern())
        restart();
    else
        m_search->findPrevious();
}

void FindBar::showMatch(qint64 start, qint64 end)
{
    // Offset 0 is a match at the buffer's first byte; only a negative start means there is none.
    if (start >= 0) {
        m_view->showMatch(start, end);
    } else if (m_view->isFollowHeld()) {
        // The match is gone (a new text, a cleared console): the newest text is followed.
        m_view->setFollowHeld(false);
        m_view->followEnd();
    }
}

// The order of the cases matters: a count of 0 reads as "not found" only once the search is
// neither running nor stopped. With 17 matches the label shows "3 z 17" on the third, and "– z 17"
// while none is current.
void FindBar::showState()
{
    const ConsoleSearch &search = *m_search;
    QString text;
    if (!search.hasPattern())
        text.clear();
    else if (search.isRunning())
        text = QStringLiteral("szukam… %1%").arg(search.progress());
    else if (search.wasStopped())
        text = QStringLiteral("przerwano");
    else if (search.matchCount() == 0)
        text = QStringLiteral("nie znaleziono");
    else if (search.hasMatch())
        text = QStringLiteral("%1 z %2").arg(search.matchIndex()).arg(search.matchCount());
    else
        text = QStringLiteral("– z %1").arg(search.matchCount());
    m_count->setText(text);
}
