/*
 * Keeps the placeholder text and a pointer to the buffer, which stays the caller's: neither the
 * setter nor the destructor deletes it.
 */
#include "consoleview.h"

#include "consolebuffer.h"

ConsoleView::ConsoleView(QWidget *parent) : QAbstractScrollArea(parent) {}
ConsoleView::~ConsoleView() = default;

void ConsoleView::setBuffer(const ConsoleBuffer *buffer) { m_buffer = buffer; }
QString ConsoleView::placeholderText() const { return m_placeholder; }
void ConsoleView::setPlaceholderText(const QString &text) { m_placeholder = text; }
void ConsoleView::followEnd() {}
QString ConsoleView::selectedText() const { return {}; }
void ConsoleView::selectAll() {}
void ConsoleView::copy() const {}
