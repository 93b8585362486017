#pragma once

#include <QAbstractScrollArea>
#include <QString>

class ConsoleBuffer;

// Read-only view of the console buffer. It draws only what is visible, straight from the
// buffer's bytes, so that the cost of a received chunk does not depend on how much the
// console already holds or on how long the current line is.
class ConsoleView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ConsoleView(QWidget *parent = nullptr);
    ~ConsoleView() override;

    void setBuffer(const ConsoleBuffer *buffer);

    QString placeholderText() const;
    void setPlaceholderText(const QString &text);

    // Brings the end of the text into view; the console does this after every change.
    void followEnd();

    QString selectedText() const;
    void selectAll();
    void copy() const;

private:
    const ConsoleBuffer *m_buffer = nullptr;
    QString m_placeholder;
};
