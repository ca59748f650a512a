// The DOS clock: a face with twelve numerals and three hands that step once a
// second, in fresh colours every tick, until a key is pressed.

#include "console/console.h"
#include "graphics/bgi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using console::delay;
using console::getch;
using console::gettime;
using console::kbhit;
using console::millis;
using namespace graphics;

// Angles are single precision; the steps are these doubles. The standard
// functions are called with doubles throughout.
constexpr double pi30 = 0.10471975511965977; // one minute mark
constexpr double pi6 = 0.5235987755982988; // one hour mark
constexpr double turn = 6.283185307179586;

short round(float num)
{
    if (num - floor(double(num)) < 0.5)
        return short(floor(double(num)));
    return short(ceil(double(num)));
}

// The calendar time comes from the console's clock, like the time of day.
void randomize() { srand(unsigned(console::time(nullptr)) & 0xFFFF); }

// This C library's rand reaches 2^31 - 1; the colours come from its low 15
// bits so that the product stays within 32 bits.
int random(int n) { return (rand() % 32768 * n) / 32768; }

void exitrout()
{
    closegraph();
    printf("Clock stopped.\n");
}

void initialize()
{
    static char const numerals[12][12] = { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" };
    int gdriver, gmode, errorcode;
    char num[12][12];
    float k;
    short i;

    gdriver = DETECT;
    registerbgidriver(EGAVGA_driver);
    registerbgifont(triplex_font);
    // The window or the terminal, whichever works; CLOCK_DISPLAY chooses by hand.
    setdisplay("CLOCK_DISPLAY", "clock");
    initgraph(&gdriver, &gmode, "");
    errorcode = graphresult();
    if (errorcode != grOk) {
        printf("Graphics error: %s\n", grapherrormsg(errorcode));
        printf("Press any key to halt:");
        getch();
        exit(1);
    }

    memcpy(num, numerals, sizeof num);
    setcolor(12);
    rectangle(0, 0, getmaxx(), getmaxy());

    k = 0;
    settextstyle(1, 0, 1);
    setcolor(15);
    settextjustify(1, 1);
    // One o'clock first, twelve last; the anchors are truncated, not rounded.
    for (i = 0; i < 12; i++) {
        k = k + pi6;
        outtextxy(int(getmaxx() / 2 + 210.0f * sin(double(k))), int(getmaxy() / 2 - 210.0f * cos(double(k))),
            num[i]);
    }

    settextstyle(0, 0, 0);
    settextjustify(0, 1);
    outtextxy(getmaxx() - 220, getmaxy() - 23, "Clock - By Orvek Talmin");
    outtextxy(getmaxx() - 220, getmaxy() - 10, "Quellmere College");
}

int main()
{
    struct console::time tm;
    float s, m, h, s2, m2, h2;
    short count, count1, x, y;
    long long next, wait;

    count = 0;
    count1 = 0;
    randomize();
    initialize();
    gettime(&tm);
    // The first tick lasts until the next whole second of the time just read.
    next = millis() + (100 - tm.ti_hund) * 10;

    s = tm.ti_sec * pi30;
    s2 = s - 0.5;
    m = tm.ti_min * pi30;
    h = tm.ti_hour * pi30 * 5;
    h = h + int(tm.ti_min / 12.0) * pi30;
    // Every angle stays within one turn, so single precision keeps the hands
    // on their marks however long the clock runs.
    if (h > turn - pi30 / 2)
        h = h - turn;
    count = tm.ti_sec;
    count1 = tm.ti_min % 12;
    x = getmaxx() / 2;
    y = getmaxy() / 2;
    setcolor(random(15) + 1);
    circle(x, y, 230);

    while (!kbhit()) {
        setcolor(random(15) + 1);
        line(x, y, round(float(x + 199 * sin(double(s)))), round(float(y - 199 * cos(double(s)))));
        setcolor(0);
        line(x, y, round(float(x + 199 * sin(double(s2)))), round(float(y - 199 * cos(double(s2)))));
        setcolor(random(15) + 1);
        line(x, y, round(float(x + 170 * sin(double(m)))), round(float(y - 170 * cos(double(m)))));
        setcolor(random(15) + 1);
        line(x, y, round(float(x + 130 * sin(double(h)))), round(float(y - 130 * cos(double(h)))));

        // Ticks keep to deadlines a second apart on the monotonic clock: the
        // drawing time is not added to the pause, and a late tick is caught up.
        wait = next - millis();
        if (wait > 0)
            delay(unsigned(wait));
        next = next + 1000;

        count = count + 1;
        s2 = s;
        s = s + pi30;
        if (count == 60) {
            m2 = m;
            setcolor(0);
            line(x, y, round(float(x + 170 * sin(double(m2)))), round(float(y - 170 * cos(double(m2)))));
            m = m + pi30;
            if (m > turn - pi30 / 2)
                m = 0;
            setcolor(random(15) + 1);
            circle(x, y, 230);
            count = 0;
            s = 0;
            count1 = count1 + 1;
        }
        if (count1 == 12) {
            h2 = h;
            setcolor(0);
            line(x, y, round(float(x + 130 * sin(double(h2)))), round(float(y - 130 * cos(double(h2)))));
            h = h + pi30;
            if (h > turn - pi30 / 2)
                h = 0;
            setcolor(random(15) + 1);
            circle(x, y, 230);
            count1 = 0;
        }
    }
    exitrout();
    return 0;
}
