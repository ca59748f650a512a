#include "runtime.h"

#include "accessibility.h"

#include "font.h"
#include "form.h"
#include "handler.h"
#include "soundtheme.h"
#include "style.h"
#include "timer.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace forms {

Runtime::Runtime(Clock& clock, ClockSetter& setter)
    : m_clock(clock)
    , m_setter(setter)
    , m_localeTexts(LocaleTexts::fromSystem())
{
    installStyle();
    installFontSubstitutes();
    installAccessibility();
}

Runtime::~Runtime() = default;

bool Runtime::playSound(const QString& event)
{
    if (m_soundHook)
        return m_soundHook(event);
    if (!m_soundTheme)
        m_soundTheme = std::make_unique<SoundTheme>();
    return m_soundTheme->play(event);
}

QDateTime Runtime::Now() const { return m_clock.now(); }
QDate Runtime::Date() const { return m_clock.now().date(); }
QTime Runtime::Time() const { return m_clock.now().time(); }

void Runtime::SetTime(const QDateTime& moment, ClockSetter::Answer answer)
{
    SetTime(moment, QDateTime(), std::move(answer));
}

void Runtime::SetTime(const QDateTime& moment, const QDateTime& shownFrom, ClockSetter::Answer answer)
{
    // Read by its fields: a time the clocks skip is no valid QDateTime, and
    // the setter names the gap.
    if (!moment.date().isValid() || !moment.time().isValid()) {
        answer(ClockOutcome::refused(
            QStringLiteral("Not a date and time of day"), QStringLiteral("this program")));
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    m_setter.setClock({ moment, m_clock.now(), shownFrom },
        [this, alive, answer = std::move(answer)](ClockOutcome outcome) {
            if (alive.expired())
                return;
            if (outcome.isSet()) {
                for (Timer* timer : m_timers)
                    timer->realign();
            }
            // The program's handler; it may come from the event loop.
            runHandler("SetTime answer", [&] { answer(std::move(outcome)); });
        });
}

void Runtime::SetTime(const QDateTime& shownFrom, const QString& text, ClockSetter::Answer answer)
{
    const auto time = TimeValue(text, m_localeTexts);
    if (!time) {
        answer(ClockOutcome::refused(
            QStringLiteral("Not a time of day: \"%1\"").arg(text), QStringLiteral("this program")));
        return;
    }
    SetTime(QDateTime(shownFrom.date(), *time, Qt::LocalTime), shownFrom, std::move(answer));
}

QString Runtime::Format(const QDateTime& moment, const QString& pattern) const
{
    return m_formats.format(moment, pattern, m_localeTexts);
}

QString Runtime::Format(const QTime& time, const QString& pattern) const
{
    return m_formats.format(time, pattern, m_localeTexts);
}

QString Runtime::ShortDate(const QDate& date) const { return forms::ShortDate(date, m_localeTexts); }

void Runtime::Beep()
{
    if (m_beepHook) {
        m_beepHook();
        return;
    }
    for (const QString& event : m_beepSounds) {
        if (playSound(event))
            return;
    }
    // No sound server or device answered, or the theme has none of them.
    if (m_bellHook)
        m_bellHook();
    else
        QApplication::beep();
}

namespace {

    // On Wayland the box's title bar is Qt's own, which centres the title
    // over the whole width and lets its buttons cover the ends: a box sized
    // for its prompt alone shows "Alarm" as "Al". The box is made wide
    // enough for its title between the buttons. A compositor's maximise
    // must be obeyed there, or the connection is cut with a protocol
    // error: the box may grow, and asks back at once for its own size.
    class WaylandBox : public QObject {
    public:
        explicit WaylandBox(QMessageBox& box)
            : QObject(&box)
            , m_box(box)
        {
            box.installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show) {
                // After the box has fixed its own size in its Show.
                QTimer::singleShot(0, this, [this] { fit(); });
            } else if (event->type() == QEvent::LayoutRequest && m_fitted) {
                // The box would fix its size again on each new layout; its
                // contents do not change once shown.
                return true;
            } else if (event->type() == QEvent::WindowStateChange) {
                QTimer::singleShot(0, this, [this] {
                    const Qt::WindowStates grown = Qt::WindowMaximized | Qt::WindowFullScreen;
                    QWindow* handle = m_box.windowHandle();
                    if (handle && (handle->windowStates() & grown))
                        handle->setWindowStates(handle->windowStates() & ~grown);
                });
            }
            return false;
        }

    private:
        void fit()
        {
            // Qt's title bar: the title's face, room for its three buttons
            // and the window icon on either side of the centred title.
            constexpr int buttons = 90;
            QFont face = m_box.font();
            face.setBold(true);
            const int title = QFontMetrics(face).horizontalAdvance(m_box.windowTitle()) + 2 * buttons;
            const QSize size(std::max(m_box.width(), title), m_box.height());
            m_box.setMinimumSize(size);
            m_box.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            m_box.resize(size);
            m_fitted = true;
        }

        QMessageBox& m_box;
        bool m_fitted = false;
    };

}

MsgBoxResult Runtime::MsgBox(const QString& prompt, MsgBoxStyle, const QString& title)
{
    const QString shownTitle = title.isEmpty() ? QApplication::applicationName() : title;
    // What a timer's handler changed before the box shows under it.
    paintHeld();
    if (m_msgBoxHook) {
        m_msgBoxHook(prompt, shownTitle);
        return MsgBoxResult::Ok;
    }
    QWidget* owner = m_activeForm ? &m_activeForm->window() : nullptr;
    QMessageBox box(QMessageBox::NoIcon, shownTitle, prompt, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        new WaylandBox(box);
    box.exec();
    // The window under the box gets the activation back (see
    // activateLatest), but no Activate: the box is not a form.
    if (owner && owner->isVisible() && !owner->isActiveWindow())
        owner->activateWindow();
    return MsgBoxResult::Ok;
}

void Runtime::popup(QMenu& menu, QPoint globalPosition)
{
    paintHeld();
    if (m_popupHook)
        m_popupHook(menu, globalPosition);
    else
        menu.exec(globalPosition);
}

void Runtime::setTimersManual(bool manual)
{
    m_timersManual = manual;
    for (Timer* timer : m_timers)
        timer->realign();
}

void Runtime::holdPaint()
{
    paintHeld();
    m_holding = m_shownForms;
    for (Form* form : m_holding)
        form->holdDamage();
}

void Runtime::paintHeld()
{
    // A form unloaded meanwhile is painted too: it stops holding, and Qt
    // paints nothing of a hidden window.
    for (Form* form : std::exchange(m_holding, {}))
        form->paintHeld();
}

Form* Runtime::activeForm() const { return m_activeForm; }

void Runtime::formShown(Form& form)
{
    const bool known = std::find(m_shownForms.begin(), m_shownForms.end(), &form) != m_shownForms.end();
    if (!known)
        m_shownForms.push_back(&form);
    // Showing an already shown form again is not an activation.
    if (!known)
        activate(form);
}

void Runtime::formUnloaded(Form& form, bool reactivate)
{
    std::erase(m_shownForms, &form);
    if (m_activeForm == &form)
        m_activeForm = nullptr;
    if (reactivate)
        activateLatest();
}

void Runtime::activateLatest()
{
    if (m_shownForms.empty())
        return;
    // The platform need not hand the activation back when a window of the
    // program closes (offscreen and a bare X server keep it on the hidden
    // window): without it the form's shortcuts and focus would be dead
    // until the user clicks it.
    Form& form = *m_shownForms.back();
    form.window().activateWindow();
    activate(form);
}

void Runtime::formDestroyed(Form& form)
{
    std::erase(m_holding, &form);
    std::erase(m_shownForms, &form);
    if (m_activeForm == &form)
        m_activeForm = nullptr;
}

void Runtime::timerCreated(Timer& timer) { m_timers.push_back(&timer); }

void Runtime::timerDestroyed(Timer& timer) { std::erase(m_timers, &timer); }

void Runtime::activate(Form& form)
{
    if (m_activeForm == &form)
        return;
    m_activeForm = &form;
    // Keep the active form last, so closing a later one comes back to it.
    std::erase(m_shownForms, &form);
    m_shownForms.push_back(&form);
    form.raiseActivate();
}

}
