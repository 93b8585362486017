#include "consolescrollbar.h"

#include <QStyle>
#include <QStyleOptionSlider>

ConsoleScrollBar::ConsoleScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{
}

ConsoleScrollBar::Look ConsoleScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look result;
    result.slider =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    result.atMinimum = value() == minimum();
    result.atMaximum = value() == maximum();
    return result;
}

void ConsoleScrollBar::setState(int maximum, int pageStep, int value)
{
    m_settingState = true;
    setRange(0, maximum);
    setPageStep(pageStep);
    setValue(value);
    m_settingState = false;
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

void ConsoleScrollBar::paintEvent(QPaintEvent *event)
{
    m_painted = look();
    QScrollBar::paintEvent(event);
}
