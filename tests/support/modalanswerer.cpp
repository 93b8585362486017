#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == m_last || !modal->isVisible())
        return;
    m_last = modal;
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
    const Answer answer = m_answers.takeFirst();
    answer(modal);
}

ModalAnswerer::Answer ModalAnswerer::button(int standardButton)
{
    return [standardButton](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        Q_ASSERT(box);
        box->button(QMessageBox::StandardButton(standardButton))->click();
    };
}

ModalAnswerer::Answer ModalAnswerer::input(const QString &text)
{
    return [text](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        Q_ASSERT(dialog);
        dialog->setTextValue(text);
        dialog->accept();
    };
}

ModalAnswerer::Answer ModalAnswerer::reject()
{
    return [](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    };
}

ModalAnswerer::Answer ModalAnswerer::saveAs(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        Q_ASSERT(dialog);
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept is protected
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
            reply = button(QMessageBox::Ok);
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
