// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "consolescrollbar.h"

#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>

ConsoleScrollBar::ConsoleScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{
}

ConsoleScrollBar::Look ConsoleScrollBar::look() const
{
    if (!m_option) {
        m_option.emplace();
        initStyleOption(&*m_option);
    } else {
        m_option->minimum = minimum();
        m_option->maximum = maximum();
        m_option->sliderPosition = sliderPosition();
        m_option->sliderValue = value();
        m_option->singleStep = singleStep();
        m_option->pageStep = pageStep();
        m_option->upsideDown = invertedAppearance();
    }
    Look result;
    result.slider =
        style()->subControlRect(QStyle::CC_ScrollBar, &*m_option, QStyle::SC_ScrollBarSlider, this);
    result.atMinimum = value() == minimum();
    result.atMaximum = value() == maximum();
    return result;
}

void ConsoleScrollBar::setState(int maximum, int pageStep, int value)
{
    if (maximum == this->maximum() && pageStep == this->pageStep() && value == this->value())
        return;
    {
        // The console sets the state it already shows; nobody needs to hear of it, and the
        // signals would cost their slots' work with every frame of streaming text.
        const QSignalBlocker blocker(this);
        m_settingState = true;
        setRange(0, maximum);
        setPageStep(pageStep);
        setValue(value);
        m_settingState = false;
    }
    sliderChange(SliderValueChange);
}

void ConsoleScrollBar::sliderChange(SliderChange change)
{
    if (m_settingState)
        return;
    // Orientation changes and anything else go the usual way.
    const bool moves =
        change == SliderRangeChange || change == SliderValueChange || change == SliderStepsChange;
    if (moves && m_painted && *m_painted == look())
        return;
    QScrollBar::sliderChange(change);
}

void ConsoleScrollBar::resizeEvent(QResizeEvent *event)
{
    m_option.reset();
    QScrollBar::resizeEvent(event);
}

void ConsoleScrollBar::changeEvent(QEvent *event)
{
    m_option.reset();
    QScrollBar::changeEvent(event);
}

void ConsoleScrollBar::paintEvent(QPaintEvent *event)
{
    m_painted = look();
    QScrollBar::paintEvent(event);
}
