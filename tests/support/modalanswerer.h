// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the program's modal dialogs from a test, in the order they appear. Each expected
// answer is applied to the next modal widget (QApplication::activeModalWidget()); a dialog
// that nobody expected is recorded and rejected, so a wrong guess fails the test instead of
// hanging it.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget *)>;

    ModalAnswerer();

    void expect(Answer answer) { m_answers.append(std::move(answer)); }

    // Ready-made answers.
    static Answer button(int standardButton);  // a QMessageBox button
    static Answer input(const QString &text);  // type into a QInputDialog and press OK
    static Answer reject();                    // Cancel / close
    static Answer saveAs(const QString &path); // a QFileDialog
    // The running log's dialog: the file typed into its field, the line times ticked or not,
    // then OK.
    static Answer runningLog(const QString &path, bool lineTimes);

    // Answers written as words, for test tables: "type:<text>" (OK on an input dialog with
    // that text), "cancel" (Cancel or close), "ok" (a message box's OK, or an input dialog's
    // on the text it holds). When echoModes is
    // given, each input dialog's echo mode is noted in it: 'P' masked, 'N' plain.
    void expectScript(const QStringList &answers, QString *echoModes = nullptr);

    // The caption and text of every dialog seen, as "caption|text".
    const QStringList &seen() const { return m_seen; }
    // The texts alone.
    QStringList seenTexts() const;
    int unexpected() const { return m_unexpected; }
    bool allUsed() const { return m_answers.isEmpty(); }

private:
    void poll();

    QTimer m_timer;
    QList<Answer> m_answers;
    QStringList m_seen;
    int m_unexpected = 0;
    // Every dialog answered so far: one that shows again after a dialog on top of it has
    // closed is not answered twice.
    QList<QPointer<QWidget>> m_answered;
};
