// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "modalanswerer.h"

#include "person.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || m_answered.contains(modal) || !modal->isVisible())
        return;
    m_answered.removeAll(nullptr);
    m_answered.append(modal);
    QString text;
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        text = box->text();
    else if (auto *input = qobject_cast<QInputDialog *>(modal))
        text = input->labelText();
    m_seen.append(modal->windowTitle() + QLatin1Char('|') + text);
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    // Answered from an event of its own, not from inside this timer's slot: Qt does not run a
    // timer's slot again while it runs, so an answer that waits for something (a dialog that
    // opens on top) would otherwise leave that dialog unanswered.
    QTimer::singleShot(0, this,
                       [answer = m_answers.takeFirst(), dialog = QPointer<QWidget>(modal)] {
                           if (dialog)
                               answer(dialog);
                       });
}

namespace {

// A dialog of another kind than the answer expects fails the test and is closed, so that the
// test goes on to its own checks instead of crashing or waiting for ever.
void wrongKind(QWidget *modal, const char *expected)
{
    const QString text =
        QStringLiteral("%1 was expected, not %2 \"%3\"")
            .arg(QLatin1String(expected), QLatin1String(modal->metaObject()->className()),
                 modal->windowTitle());
    QTest::qFail(qPrintable(text), __FILE__, __LINE__);
    modal->close();
}

} // namespace

ModalAnswerer::Answer ModalAnswerer::button(int standardButton)
{
    return [standardButton](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return wrongKind(modal, "a message box");
        Person::click(box->button(QMessageBox::StandardButton(standardButton)));
    };
}

ModalAnswerer::Answer ModalAnswerer::input(const QString &text)
{
    return [text](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        if (!dialog)
            return wrongKind(modal, "an input dialog");
        // The dialog opens with its field focused and the preset selected.
        Person::retype(text, dialog->windowHandle());
        Person::key(Qt::Key_Return, {}, dialog->windowHandle());
    };
}

ModalAnswerer::Answer ModalAnswerer::reject()
{
    return [](QWidget *modal) { Person::key(Qt::Key_Escape, {}, modal->windowHandle()); };
}

ModalAnswerer::Answer ModalAnswerer::saveAs(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return wrongKind(modal, "a file dialog");
        // The file name field has the focus. Completion may open its list while the path is
        // typed; Escape closes that list before Return saves.
        Person::retype(path, dialog->windowHandle());
        if (QApplication::activePopupWidget())
            Person::key(Qt::Key_Escape);
        Person::key(Qt::Key_Return, {}, dialog->windowHandle());
    };
}

ModalAnswerer::Answer ModalAnswerer::runningLog(const QString &path, bool lineTimes)
{
    return [path, lineTimes](QWidget *modal) {
        auto *field = modal->findChild<QLineEdit *>(QStringLiteral("LogFilePath"));
        if (!field)
            return wrongKind(modal, "the running log's dialog");
        Person::click(field);
        Person::type(path);
        if (lineTimes)
            Person::clickMark(modal->findChild<QCheckBox *>(QStringLiteral("LogLineTimes")));
        Person::click(modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
    };
}

void ModalAnswerer::expectScript(const QStringList &answers, QString *echoModes)
{
    for (const QString &answer : answers) {
        Answer reply;
        if (answer.startsWith(QLatin1String("type:")))
            reply = input(answer.mid(5));
        else if (answer == QLatin1String("cancel"))
            reply = reject();
        else if (answer == QLatin1String("ok"))
            reply = [](QWidget *modal) {
                // An input dialog's OK takes its text as it stands (the untouched preset).
                if (qobject_cast<QInputDialog *>(modal))
                    Person::key(Qt::Key_Return, {}, modal->windowHandle());
                else
                    button(QMessageBox::Ok)(modal);
            };
        else
            qFatal("unknown answer %s", qPrintable(answer));
        expect([reply, echoModes](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            if (dialog && echoModes)
                echoModes->append(dialog->textEchoMode() == QLineEdit::Password ? u'P' : u'N');
            reply(modal);
        });
    }
}

QStringList ModalAnswerer::seenTexts() const
{
    QStringList texts;
    for (const QString &entry : m_seen)
        texts.append(entry.section(QLatin1Char('|'), 1));
    return texts;
}
