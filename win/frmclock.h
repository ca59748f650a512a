#pragma once

// The clock window: an analog dial (dots, numeral ring, hands made of lines)
// in the "Elegent" or "Normal" style, or a digital readout; the menus, the
// one-second timer and the time and alarm settings panel.
//
// The controls carry the names of the design (frmclock_design.cpp); the
// handlers are named <control>_<event>. The window variables, the controls,
// the handlers and the private procedures are public so that the program's
// other files and the tests can reach them; nothing outside the window
// program's forms and tests uses them.
//
// Files: frmclock.cpp (construction, shared steps, dial, hands, tick, load,
// activation), frmclock_menus.cpp (mode and style menus, right click, About),
// frmclock_settings.cpp (the settings panel).

#include <QMenu> // before forms/menu.h, which uses QPointer<QMenu> with QMenu only declared

#include "forms/forms.h"

#include <QDateTime>
#include <QEventLoopLocker>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class frmclock : public forms::Form {
public:
    explicit frmclock(forms::Runtime& runtime);
    ~frmclock() override;

    // ----- Window variables, in their order; zero, False or empty at creation.
    float centx = 0; // x of the dial centre, cm
    std::int16_t centy = 0; // y of the dial centre, whole cm
    double secang = 0; // hand angles, radians clockwise from twelve
    double minang = 0;
    double hrang = 0;
    std::int16_t curhr = 0; // the time of day last read: 0-23
    std::int16_t curmin = 0; // 0-59
    std::int16_t cursec = 0; // 0-59
    std::int16_t idx = 0; // loop index shared by the numeral ring, Analog and the dial dots
    double ang = 0; // angle accumulator of the numeral ring and the dial dots
    double dotrad = 0; // radius of the dial dot being drawn
    bool timelive = false; // the time row follows the clock
    bool seltmhr = false; // which time field updntm changes
    bool seltmmin = false;
    bool seltmsec = false;
    bool seltmampm = false;
    bool selalhr = false; // which alarm field updnal changes
    bool selalmin = false;
    bool selalsec = false;
    bool selalampm = false;
    bool settingtime = false; // a request to set the clock awaits the system's answer

    // ----- Menus.
    forms::Menu mnusettings;
    forms::Menu mnustyle;
    forms::Menu mnumodal2;
    forms::Menu mnumodal1;
    forms::Menu mnumode;
    forms::Menu mnuanl;
    forms::Menu mnudig;
    forms::Menu tmalm;
    forms::Menu mnuabout;

    // ----- The dial and the readout. Graphical controls first, so that
    // the settings panel lies above them.
    forms::Label labtime;
    forms::ControlArray<forms::Label> labnum;
    forms::Line lnsec;
    forms::Line lnmin1;
    forms::Line lnmin2;
    forms::Line lnmin3;
    forms::Line lnmin4;
    forms::Line lnhr1;
    forms::Line lnhr2;
    forms::Line lnhr3;
    forms::Line lnhr4;
    forms::Line lnsect1;
    forms::Line lnsect2;

    // ----- The settings panel and its children.
    forms::Frame frSettings;
    forms::Shape Shape1;
    forms::Label Label1;
    forms::TextBox txttime;
    forms::TextBox txthrt;
    forms::TextBox txtmint;
    forms::TextBox txtsect;
    forms::TextBox txtampmt;
    forms::UpDown updntm;
    forms::Label Label2;
    forms::TextBox txtalaram;
    forms::TextBox txthra;
    forms::TextBox txtmina;
    forms::TextBox txtseca;
    forms::TextBox txtampmal;
    forms::UpDown updnal;
    forms::OptionButton optalmon;
    forms::OptionButton optalmoff;
    forms::CommandButton cmdOK;
    forms::CommandButton cmdcancel;
    forms::CommandButton cmdapply;

    // ----- The tick.
    forms::Timer Timer1;

    // ----- Event handlers (frmclock.cpp).
    void Form_Load() override;
    void Form_Activate() override;
    void Timer1_Timer();

    // ----- Event handlers (frmclock_menus.cpp).
    void mnuanl_Click();
    void mnudig_Click();
    void mnumodal1_Click();
    void mnumodal2_Click();
    void mnuabout_Click();
    void Form_MouseDown(int button, int shift, float x, float y) override;

    // ----- Event handlers (frmclock_settings.cpp).
    void tmalm_Click();
    void cmdOK_Click();
    void cmdcancel_Click();
    void cmdapply_Click();
    void txthrt_GotFocus();
    void txtmint_GotFocus();
    void txtsect_GotFocus();
    void txtampmt_GotFocus();
    void txthra_GotFocus();
    void txtmina_GotFocus();
    void txtseca_GotFocus();
    void txtampmal_GotFocus();
    void txthrt_KeyDown(int keycode, int shift);
    void txtmint_KeyDown(int keycode, int shift);
    void txtsect_KeyDown(int keycode, int shift);
    void txtampmt_KeyDown(int keycode, int shift);
    void txthra_KeyDown(int keycode, int shift);
    void txtmina_KeyDown(int keycode, int shift);
    void txtseca_KeyDown(int keycode, int shift);
    void txtampmal_KeyDown(int keycode, int shift);
    void updntm_Change();
    void updnal_Change();
    // The system's answer to applytime's request, whenever it comes.
    void SetTime_Answer(const forms::ClockOutcome& outcome);
    // Closing while a request waits keeps the program until its answer.
    void Form_Unload() override;

    // ----- Private procedures (frmclock.cpp).
    void readclock();
    void sethandangles();
    void drawdialdots();
    void drawhandsnormal();
    void drawhub();
    void drawhandselegant();
    void showdigital();
    void fitdesignators();
    void fitreadout();

    // ----- Private procedures (frmclock_settings.cpp).
    void closesettings();
    void begintimeedit();
    void endtimeedit();
    void applytime();
    void steptimefield();
    void stepalarmfield();

    // ----- Field texts, in the forms both rows hold.
    // Hour of day on the 12-hour clock without a leading zero: "12", "1" ... "11".
    static QString hourtext(int hour);
    // Minute or second without a leading zero: "0" ... "59".
    static QString numbertext(int value);
    // The AM/PM designator of a moment, as the system's settings give it
    // ("AM" and "PM" where they give none).
    QString ampmtext(const QDateTime& moment) const;
    // The morning or the afternoon designator that ampmtext gives.
    QString designator(bool afternoon) const;
    // The digital readout of a moment: a space, then "hh:mm:ss AMPM".
    QString readouttext(const QDateTime& moment) const;
    // The time of day a row shows, read as Apply reads it; empty when the
    // texts make none.
    std::optional<QTime> rowtime(const forms::TextBox& hour, const forms::TextBox& minute,
        const forms::TextBox& second, const forms::TextBox& ampm) const;

    // The date and time readclock took its values from.
    const QDateTime& lastreading() const { return m_lastreading; }

    // Half an inner extent, rounded to a whole number, a half to the even one.
    static std::int16_t wholecentre(double extent);

private:
    void wireevents();
    // The alarm row against the time row: hour and minute equal, seconds
    // within 2, the same AM/PM text.
    bool alarmdue() const;
    void firealarm();
    // The pattern of the designators: "AMPM", or "AM/PM" where the system's
    // designators cannot tell the morning from the afternoon.
    QString ampmpattern() const;

    // How long a closed window waits for a pending answer before it ends.
    static constexpr int closewaitseconds = 60;

    // The designators last checked against the installed fonts, and whether
    // they can be shown.
    mutable QString m_shownam;
    mutable QString m_shownpm;
    mutable bool m_showable = true;

    QDateTime m_lastreading;
    // Held while a closed window waits for the answer: the program goes on.
    std::optional<QEventLoopLocker> m_keepalive;
    std::unique_ptr<QTimer> m_closewait;
    // The reading the time row shows: its date goes with the row's time.
    QDateTime m_rowreading;
    // Answers that come after the window is gone find it expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
