// The time and alarm settings panel: opening and closing it, selecting a
// field, stepping it with the row's up-down, and setting the system clock.

#include "frmclock.h"

#include <QTimer>

#include <cstdio>

namespace {

// What a field's up-down starts from when the field is selected.
int fieldvalue(const forms::TextBox& field) { return forms::CInt(forms::Val(field.text())); }

// Only the exact morning designator counts as the morning.
int ampmvalue(const forms::TextBox& field, const QString& morning) { return field.text() == morning ? 1 : 2; }

// The designators written are those the tick writes, so the row reads alike
// whoever wrote it.
void stepfield(const forms::UpDown& updown, bool hr, bool min, bool sec, bool ampm, forms::TextBox& hour,
    forms::TextBox& minute, forms::TextBox& second, forms::TextBox& designator, const QString& morning,
    const QString& afternoon)
{
    const int value = updown.value();
    if (hr) {
        hour.setText(QString::number(value));
    } else if (min) {
        minute.setText(QString::number(value));
    } else if (sec) {
        second.setText(QString::number(value));
    } else if (ampm) {
        if (value == 1)
            designator.setText(morning);
        else if (value == 2)
            designator.setText(afternoon);
    }
}

// Up and Down in a field step the row's up-down, as its arrows would: the
// field's selection gave the up-down its range and value, and the step is
// written back into the selected field.
void arrowkey(forms::UpDown& updown, int keycode, int shift)
{
    if (shift != 0)
        return;
    if (keycode == forms::KeyUp)
        updown.stepUp();
    else if (keycode == forms::KeyDown)
        updown.stepDown();
}

}

// ----- Opening and closing.

void frmclock::tmalm_Click()
{
    mnusettings.setEnabled(false);
    frSettings.setVisible(true);
    cmdapply.setEnabled(false);
    setHeight(3810);
    setWidth(3480);
    timelive = true;
}

void frmclock::closesettings()
{
    frSettings.setVisible(false);
    setHeight(mnudig.checked() ? 1665 : 6495);
    setWidth(5175);
}

void frmclock::begintimeedit()
{
    timelive = false;
    // Not while a request awaits its answer: the answer enables it.
    cmdapply.setEnabled(!settingtime);
}

void frmclock::endtimeedit() { timelive = true; }

// ----- Setting the clock.

void frmclock::applytime()
{
    // One request at a time: a second one, carried out after the first,
    // would move the clock twice.
    if (settingtime)
        return;
    const QString shown = txthrt.text() + ':' + txtmint.text() + ':' + txtsect.text() + ' ' + txtampmt.text();
    const auto time = forms::TimeValue(shown, runtime().localeTexts());
    if (!time) {
        MsgBox(QStringLiteral("The clock was not set.\n\n\"%1\" is not a time of day.").arg(shown),
            forms::MsgBoxStyle::OkOnly, QStringLiteral("Clock"));
        return;
    }
    // The system may take its time (a password dialog, a busy service): the
    // window ticks on meanwhile, with OK and Apply disabled until it answers.
    settingtime = true;
    cmdOK.setEnabled(false);
    cmdapply.setEnabled(false);
    const std::weak_ptr<bool> alive = m_alive;
    // The row stands for the instant of the reading it was edited from, as
    // edited: its day (an edit begun before midnight and applied after it
    // keeps its own day) and its UTC offset (the repeated autumn hour).
    SetTime(m_rowreading, Format(*time, QStringLiteral("h:m:s")), [this, alive](forms::ClockOutcome outcome) {
        if (!alive.expired())
            SetTime_Answer(outcome);
    });
}

void frmclock::SetTime_Answer(const forms::ClockOutcome& outcome)
{
    settingtime = false;
    m_closewait.reset();
    cmdOK.setEnabled(true);
    // A time field selected while the answer was awaited can be applied now.
    cmdapply.setEnabled(!timelive && frSettings.visible());
    // The system's refusal is the user's to see, and so is a note on which
    // of two times was set.
    QString told;
    switch (outcome.kind) {
    case forms::ClockOutcome::Kind::Set:
        if (!outcome.reason.isEmpty())
            told = QStringLiteral("The clock was set.");
        break;
    case forms::ClockOutcome::Kind::Refused:
        told = QStringLiteral("The clock was not set.");
        break;
    case forms::ClockOutcome::Kind::NotKnown:
        told = QStringLiteral("It is not known whether the clock was set.");
        break;
    }
    if (!told.isEmpty())
        MsgBox(told + QStringLiteral("\n\n") + outcome.reason, forms::MsgBoxStyle::OkOnly,
            QStringLiteral("Clock"));
    // Closed while it waited: the program ends once the answer is told.
    m_keepalive.reset();
}

void frmclock::Form_Unload()
{
    // Closed while the system still has the request: a password dialog may
    // be up, and the clock may yet be set. The program stays, windowless,
    // until the answer comes and is told, but not for ever.
    if (!settingtime)
        return;
    m_keepalive.emplace();
    m_closewait = std::make_unique<QTimer>();
    m_closewait->setSingleShot(true);
    QObject::connect(m_closewait.get(), &QTimer::timeout, [this] {
        std::fprintf(stderr,
            "clock: no answer to the request to set the clock within %d seconds of closing; it is not "
            "known whether the clock was set\n",
            closewaitseconds);
        m_keepalive.reset();
    });
    m_closewait->start(closewaitseconds * 1000);
}

// ----- The buttons.

void frmclock::cmdOK_Click()
{
    // Only a pending time edit sets the clock. Setting it from a row that
    // merely follows the clock would put it back to the whole second shown
    // and, on a desktop, ask for an administrator's password for nothing.
    const bool timeedited = !timelive;
    closesettings();
    if (timeedited)
        applytime();
    mnusettings.setEnabled(true);
    endtimeedit();
}

void frmclock::cmdcancel_Click()
{
    closesettings();
    endtimeedit();
    mnusettings.setEnabled(true);
}

void frmclock::cmdapply_Click()
{
    applytime();
    cmdapply.setEnabled(false);
    timelive = true;
}

// ----- Selecting a field. The field's own flag is set only once the new
// range is in place, so a value the range clamps lands in no field.

void frmclock::txthrt_GotFocus()
{
    seltmmin = false;
    seltmsec = false;
    seltmampm = false;
    updntm.setMin(1);
    updntm.setMax(12);
    seltmhr = true;
    begintimeedit();
    updntm.setValue(fieldvalue(txthrt));
}

void frmclock::txtmint_GotFocus()
{
    seltmampm = false;
    seltmhr = false;
    seltmmin = true;
    seltmsec = false;
    begintimeedit();
    updntm.setMin(0);
    updntm.setMax(59);
    updntm.setValue(fieldvalue(txtmint));
}

void frmclock::txtsect_GotFocus()
{
    seltmampm = false;
    seltmhr = false;
    seltmmin = false;
    seltmsec = true;
    begintimeedit();
    updntm.setMin(0);
    updntm.setMax(59);
    updntm.setValue(fieldvalue(txtsect));
}

void frmclock::txtampmt_GotFocus()
{
    seltmmin = false;
    seltmsec = false;
    seltmhr = false;
    updntm.setMin(1);
    updntm.setMax(2);
    seltmampm = true;
    updntm.setValue(ampmvalue(txtampmt, designator(false)));
    begintimeedit();
}

// Selecting an alarm field leaves the time row following the clock.

void frmclock::txthra_GotFocus()
{
    selalampm = false;
    selalmin = false;
    selalsec = false;
    updnal.setMin(1);
    updnal.setMax(12);
    selalhr = true;
    updnal.setValue(fieldvalue(txthra));
}

void frmclock::txtmina_GotFocus()
{
    selalampm = false;
    selalhr = false;
    selalmin = true;
    selalsec = false;
    updnal.setMin(0);
    updnal.setMax(59);
    updnal.setValue(fieldvalue(txtmina));
}

void frmclock::txtseca_GotFocus()
{
    selalampm = false;
    selalhr = false;
    selalmin = false;
    selalsec = true;
    updnal.setMin(0);
    updnal.setMax(59);
    updnal.setValue(fieldvalue(txtseca));
}

void frmclock::txtampmal_GotFocus()
{
    selalmin = false;
    selalsec = false;
    selalhr = false;
    updnal.setMin(1);
    updnal.setMax(2);
    selalampm = true;
    updnal.setValue(ampmvalue(txtampmal, designator(false)));
}

// ----- Stepping.

void frmclock::txthrt_KeyDown(int keycode, int shift) { arrowkey(updntm, keycode, shift); }
void frmclock::txtmint_KeyDown(int keycode, int shift) { arrowkey(updntm, keycode, shift); }
void frmclock::txtsect_KeyDown(int keycode, int shift) { arrowkey(updntm, keycode, shift); }
void frmclock::txtampmt_KeyDown(int keycode, int shift) { arrowkey(updntm, keycode, shift); }
void frmclock::txthra_KeyDown(int keycode, int shift) { arrowkey(updnal, keycode, shift); }
void frmclock::txtmina_KeyDown(int keycode, int shift) { arrowkey(updnal, keycode, shift); }
void frmclock::txtseca_KeyDown(int keycode, int shift) { arrowkey(updnal, keycode, shift); }
void frmclock::txtampmal_KeyDown(int keycode, int shift) { arrowkey(updnal, keycode, shift); }

void frmclock::updntm_Change() { steptimefield(); }

void frmclock::updnal_Change() { stepalarmfield(); }

void frmclock::steptimefield()
{
    stepfield(updntm, seltmhr, seltmmin, seltmsec, seltmampm, txthrt, txtmint, txtsect, txtampmt,
        designator(false), designator(true));
}

void frmclock::stepalarmfield()
{
    stepfield(updnal, selalhr, selalmin, selalsec, selalampm, txthra, txtmina, txtseca, txtampmal,
        designator(false), designator(true));
}
