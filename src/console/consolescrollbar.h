// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <optional>

// The console's vertical scroll bar. While text streams in, the console moves its range and
// value with every display sync, and a plain QScrollBar repaints itself each time, though
// once the console is a few pages long the slider stays where it was, pixel for pixel. This
// one repaints only when what it draws changes: the slider's rectangle, or whether the value
// is at either end of the range.
class ConsoleScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit ConsoleScrollBar(QWidget *parent = nullptr);

    // Range, page step and value in one step: a new range alone would leave the value short
    // of the new maximum for a moment, and that moment would cost a repaint.
    void setState(int maximum, int pageStep, int value);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Look
    {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look &other) const
        {
            return slider == other.slider && atMinimum == other.atMinimum &&
                   atMaximum == other.atMaximum;
        }
    };
    Look look() const;
    // The style option look() measures with: built once, then only its numbers follow the
    // bar, until a new size or style needs it built again.
    mutable std::optional<QStyleOptionSlider> m_option;

    // What the last paint drew; none before the first.
    std::optional<Look> m_painted;
    bool m_settingState = false;
};
