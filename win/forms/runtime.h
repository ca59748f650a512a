#pragma once

#include "format.h"
#include "systemclock.h"

#include <QDateTime>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace forms {

class Form;
class SoundTheme;
class Timer;

enum class MsgBoxStyle { OkOnly = 0 };
enum class MsgBoxResult { Ok = 1 };

// What a program's forms share: the clock, the clock setter, the regional
// texts, the beep, the message box, the pop-up menu, and which form is the
// active one (for Activate). Create one after the QApplication and pass it to
// every form; tests pass fakes and replace the hooks.
class Runtime {
public:
    using BeepHook = std::function<void()>;
    using MsgBoxHook = std::function<void(const QString& prompt, const QString& title)>;
    // Shows a pop-up menu at a global position and returns when it has closed.
    using PopupHook = std::function<void(QMenu& menu, QPoint globalPosition)>;

    Runtime(Clock& clock, ClockSetter& setter);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Clock& clock() const { return m_clock; }
    ClockSetter& clockSetter() const { return m_setter; }

    // Current local date-time, date and time of day, from the clock.
    QDateTime Now() const;
    QDate Date() const;
    QTime Time() const;

    // Asks the system to set its clock to `moment` (local, read by its
    // fields) as of now: the clock moves by the difference between `moment`
    // and this reading of the clock, however long the system takes. `answer`
    // is called once with the outcome; it may come before SetTime returns or
    // later, from the event loop. When set, every running Timer is re-aligned
    // to the new second first.
    void SetTime(const QDateTime& moment, ClockSetter::Answer answer);
    // The same for a moment edited from the clock reading `shownFrom`, whose
    // offset tells which of a repeated hour's two times is meant.
    void SetTime(const QDateTime& moment, const QDateTime& shownFrom, ClockSetter::Answer answer);
    // The same for a time of day edited from `shownFrom`, on its date, the
    // time read from `text` with TimeValue; an unreadable text is refused
    // without asking the system.
    void SetTime(const QDateTime& shownFrom, const QString& text, ClockSetter::Answer answer);

    // Regional texts; taken from QLocale::system() at construction.
    const LocaleTexts& localeTexts() const { return m_localeTexts; }
    void setLocaleTexts(LocaleTexts texts) { m_localeTexts = std::move(texts); }

    // Formatting and the short date with this runtime's regional texts.
    QString Format(const QDateTime& moment, const QString& pattern) const;
    QString Format(const QTime& time, const QString& pattern) const;
    QString ShortDate(const QDate& date) const;

    // Sounds the beep: the first of the beep sounds that the desktop's sound
    // theme plays, else the bell (one short X bell; nothing on Wayland). A
    // beep hook, when set, replaces all of it.
    void Beep();
    void setBeepHook(BeepHook hook) { m_beepHook = std::move(hook); }

    // Sound theme events (freedesktop sound naming) the beep tries in turn;
    // "bell" unless set.
    void setBeepSounds(QStringList events) { m_beepSounds = std::move(events); }
    const QStringList& beepSounds() const { return m_beepSounds; }
    // Plays one event of the sound theme; false when it could not be played.
    // The default plays it through libcanberra.
    using SoundHook = std::function<bool(const QString& event)>;
    void setSoundHook(SoundHook hook) { m_soundHook = std::move(hook); }
    // Where no sound plays. The default is QApplication::beep().
    using BellHook = std::function<void()>;
    void setBellHook(BellHook hook) { m_bellHook = std::move(hook); }

    // A modal message box with the prompt, an OK button and the title; returns
    // when it is closed. Timers keep firing while it is open. Showing it does
    // not raise any form's Activate.
    MsgBoxResult MsgBox(
        const QString& prompt, MsgBoxStyle style = MsgBoxStyle::OkOnly, const QString& title = {});
    void setMsgBoxHook(MsgBoxHook hook) { m_msgBoxHook = std::move(hook); }

    // Used by Form::PopupMenu. The default runs QMenu::exec at the position.
    void popup(QMenu& menu, QPoint globalPosition);
    void setPopupHook(PopupHook hook) { m_popupHook = std::move(hook); }

    // Manual timers never arm a real QTimer: ticks come only from
    // Timer::fire(). For tests that drive the clock by hand.
    void setTimersManual(bool manual);
    bool timersManual() const { return m_timersManual; }

    // A timer's handler runs between these: what its changes damage on the
    // shown forms is gathered, then painted and sent to the screen at once
    // when it returns, in the same pass of the event loop. A loop of its own
    // (a message box, a pop-up menu, a modal form) paints it first.
    void holdPaint();
    void paintHeld();

    // The form that last became active through this runtime (or null).
    Form* activeForm() const;

    // Bookkeeping called by Form and Timer; not for programs.
    void formShown(Form& form);
    // A modal form's unloading leaves the reactivation to ShowModal, which
    // calls activateLatest() once its loop has ended.
    void formUnloaded(Form& form, bool reactivate);
    void activateLatest();
    void formDestroyed(Form& form);
    void timerCreated(Timer& timer);
    void timerDestroyed(Timer& timer);
    // The frame margins (pixels) the platform last reported for a shown form
    // with a border; a form not shown yet counts them. Empty before any.
    void frameReported(QMargins margins) { m_frame = margins; }
    QMargins frame() const { return m_frame; }

private:
    void activate(Form& form);
    bool playSound(const QString& event);

    Clock& m_clock;
    ClockSetter& m_setter;
    LocaleTexts m_localeTexts;
    mutable FormatCache m_formats;
    BeepHook m_beepHook;
    QStringList m_beepSounds { QStringLiteral("bell") };
    SoundHook m_soundHook;
    BellHook m_bellHook;
    std::unique_ptr<SoundTheme> m_soundTheme; // opened at the first beep
    MsgBoxHook m_msgBoxHook;
    PopupHook m_popupHook;
    // Shown forms, the most recently activated last.
    std::vector<Form*> m_shownForms;
    Form* m_activeForm = nullptr;
    std::vector<Timer*> m_timers;
    // The forms whose damage is held, until paintHeld.
    std::vector<Form*> m_holding;
    bool m_timersManual = false;
    QMargins m_frame;
    // Answers that come after the runtime is gone find it expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}
