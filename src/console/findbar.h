// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFrame>

#include <memory>

class ConsoleBuffer;
class ConsoleSearch;
class ConsoleView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The find bar under the console. The text field looks as the user types, from the match shown
// or else from the top of the view; Enter and F3 go to the next match, Shift+Enter and
// Shift+F3 to the previous one; Escape stops a search under way, and otherwise closes the bar.
// The search itself is ConsoleSearch; the bar only shows its match and its count.
//
// Controls by name: FindText (the text), FindPrevious, FindNext, FindCaseSensitive
// ("Uwzględniaj wielkość liter"), FindCount ("3 z 41", "nie znaleziono", the progress),
// FindClose.
class FindBar : public QFrame
{
    Q_OBJECT

public:
    explicit FindBar(QWidget *parent = nullptr);
    ~FindBar() override;

    void attach(ConsoleView *view, const ConsoleBuffer *buffer);
    // Shows the bar with the keyboard focus in its text, all of it selected.
    void open();
    // Hides the bar, stops the search and lets the console follow the newest text again.
    void dismiss();

    ConsoleSearch *search() const { return m_search.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void restart();
    void next();
    void previous();
    void showMatch(qint64 start, qint64 end);
    void showState();

    QLineEdit *m_text = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QCheckBox *m_caseSensitive = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_close = nullptr;
    ConsoleView *m_view = nullptr;
    std::unique_ptr<ConsoleSearch> m_search;
};
