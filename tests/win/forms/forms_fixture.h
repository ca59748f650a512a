#pragma once

#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/fake_setter.h"
#include "forms/runtime.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

// A runtime over a fake clock and a fake setter, whose beep, message box and
// pop-up menu are recorded instead of shown. Timers are manual unless a test
// turns them on.
class FormsTest : public testing::Test {
protected:
    FormsTest()
    {
        runtime.setTimersManual(true);
        runtime.setBeepHook([this] { ++beeps; });
        runtime.setMsgBoxHook([this](const QString& prompt, const QString& title) {
            boxes.push_back({ prompt, title });
        });
    }

    struct Box {
        QString prompt;
        QString title;
    };

    forms::FakeClock clock { QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)) };
    forms::FakeSetter setter { &clock };
    forms::Runtime runtime { clock, setter };
    int beeps = 0;
    std::vector<Box> boxes;
};

// What a widget shows, painted as the screen would.
inline QImage grabbed(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
