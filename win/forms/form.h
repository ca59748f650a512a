#pragma once

#include "color.h"
#include "container.h"
#include "font.h"
#include "runtime.h"
#include "screen.h"
#include "units.h"

#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QMargins>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class QMenuBar;

namespace forms {

class Control;
class Menu;
class FormWindow;

enum class FillStyle { Solid = 0, Transparent = 1 };
enum class BorderStyle { None = 0, FixedSingle = 1, Sizable = 2 };

enum MouseButton { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
enum ShiftState { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

// A form's properties as designed. Sizes and places in twips.
struct FormDesign {
    QString caption {};
    double clientWidth = 4680; // inner area
    double clientHeight = 3195;
    std::optional<double> clientLeft {}; // screen place of the inner area
    std::optional<double> clientTop {};
    ScaleMode scaleMode = ScaleMode::Twips;
    bool autoRedraw = false;
    FillStyle fillStyle = FillStyle::Transparent;
    BgrColor fillColor = colors::black;
    BgrColor foreColor = colors::black;
    BgrColor backColor = colors::buttonFace;
    BorderStyle borderStyle = BorderStyle::Sizable;
    bool maxButton = true;
    bool minButton = true;
    Font font {};
    QIcon icon {};
};

// A top-level window. Derive a program's form from it, declare its controls as
// members (constructed with *this), and override the Form_ events.
//
// Width and Height are the outer size in twips: the inner area is what is
// left after the frame margins the platform reports (frameGeometry less
// geometry) and the menu bar. ScaleWidth and ScaleHeight are the inner area in
// the form's scale.
//
// A platform reports the frame only once the window is shown, and a window
// manager may add or change it later; until then the margins count as those
// last reported for another shown form of the runtime with a border (zero
// before any, and always for a form without one), so that a form not shown
// yet, such as one centring itself in its Load, reads the Width it will have.
// The outer size asked for is kept and the inner area worked out again each
// time the margins change, so Width and Height always read back what was set
// and ScaleWidth and ScaleHeight are always the inner area the window really
// has.
class Form : public Container {
public:
    Form(Runtime& runtime, const FormDesign& design);
    ~Form() override;

    Runtime& runtime() const { return m_runtime; }

    // Runs Form_Load unless loaded. Show and ShowModal load first.
    void Load();
    bool loaded() const { return m_loaded; }
    // Shows the window; the first showing raises Form_Activate.
    void Show();
    // Shows the window modally and returns once it has been unloaded; the
    // form that was active before is then activated again (its Form_Activate).
    void ShowModal();
    // Hides the window and raises Form_Unload; the close box does the same.
    // A later Show loads the form afresh (Form_Load runs again).
    void Unload();

    QString caption() const;
    void setCaption(const QString& caption);

    // Outer size and place in twips. Left and Top are measured from the
    // top-left corner of the form's screen.
    float width() const;
    float height() const;
    void setWidth(float twips);
    void setHeight(float twips);
    float left() const;
    float top() const;
    void setLeft(float twips);
    void setTop(float twips);

    // The screen the form stands on; for a form not shown yet, the one it
    // will be shown on: that of the program's active form, else the primary
    // screen. Dialogs that centre themselves thus open on the screen of the
    // window they were opened from.
    Screen screen() const;

    // Inner area in the form's scale.
    float scaleWidth() const;
    float scaleHeight() const;

    bool autoRedraw() const { return m_autoRedraw; }
    FillStyle fillStyle() const { return m_fillStyle; }
    void setFillStyle(FillStyle style) { m_fillStyle = style; }
    BgrColor fillColor() const { return m_fillColor; }
    void setFillColor(BgrColor colour) { m_fillColor = colour; }
    BgrColor foreColor() const { return m_foreColor; }
    void setForeColor(BgrColor colour) { m_foreColor = colour; }

    // A circle at (x, y) in the form's scale, outlined in the fore colour and
    // filled as FillStyle/FillColor say, drawn on the background image, which
    // persists (it is never shrunk with the window) and lies under every
    // control. Virtual, so that a form's tests can watch what it draws.
    virtual void Circle(float x, float y, float radius);
    // Clears the background image; controls stay.
    void Cls();

    // Shows the items of a menu that has items at the mouse; returns when the
    // menu has closed. A menu without items shows nothing.
    void PopupMenu(Menu& menu);

    // The keyboard focus moves through these controls in this order with Tab.
    void setTabOrder(std::initializer_list<Control*> controls);

    // The window; for the layer, tests and screenshots.
    QWidget& window() const;
    QMenuBar& menuBar() const;
    // The background image in the inner area's device pixels (its device
    // pixel ratio is the window's; it may be larger than the area).
    const QImage& image() const;

    // Layer use: the window and the menus report these.
    void windowClosed();
    void frameMarginsChanged();
    void scaleChanged();
    void windowStateChanged();
    void windowResized();
    void menuBarChanged();
    void surfacePressed(int button, int shift, double xPixels, double yPixels);
    void widgetsBuilt() override;

protected:
    virtual void Form_Load() { }
    virtual void Form_Activate() { }
    virtual void Form_MouseDown(int button, int shift, float x, float y);
    virtual void Form_Unload() { }

    // Runtime functions with this form's runtime.
    QDateTime Now() const { return m_runtime.Now(); }
    QDate Date() const { return m_runtime.Date(); }
    QTime Time() const { return m_runtime.Time(); }
    QString Format(const QDateTime& moment, const QString& pattern) const
    {
        return m_runtime.Format(moment, pattern);
    }
    QString Format(const QTime& time, const QString& pattern) const
    {
        return m_runtime.Format(time, pattern);
    }
    QString ShortDate(const QDate& date) const { return m_runtime.ShortDate(date); }
    void Beep() { m_runtime.Beep(); }
    MsgBoxResult MsgBox(
        const QString& prompt, MsgBoxStyle style = MsgBoxStyle::OkOnly, const QString& title = {})
    {
        return m_runtime.MsgBox(prompt, style, title);
    }
    void SetTime(const QDateTime& shownFrom, const QString& text, ClockSetter::Answer answer)
    {
        m_runtime.SetTime(shownFrom, text, std::move(answer));
    }

private:
    friend class Runtime;
    bool paintNow(const QRegion& region) override;
    void raiseActivate();
    void applySize();
    static bool onWayland();
    void finishUnload();
    // Frame margins in pixels: as reported, or as expected until then.
    QMargins frameExtents() const;
    QSize frameMargins() const;
    // Moves the window so that its placed edges stand where they were put.
    void placeWindow();
    // The screen Left and Top are measured on (see screen()).
    QScreen* placementScreen() const;
    QPoint screenOrigin() const;
    bool settled() const;
    void applyTabOrders() const;

    Runtime& m_runtime;
    double m_designWidth; // inner area as designed, twips
    double m_designHeight;
    BorderStyle m_borderStyle;
    std::unique_ptr<FormWindow> m_window;
    bool m_loaded = false;
    bool m_modal = false;
    QEventLoop* m_modalLoop = nullptr;
    bool m_autoRedraw = false;
    FillStyle m_fillStyle = FillStyle::Transparent;
    BgrColor m_fillColor = colors::black;
    BgrColor m_foreColor = colors::black;
    // Outer size asked for in twips; empty while the designed inner size holds.
    std::optional<double> m_outerWidth;
    std::optional<double> m_outerHeight;
    // A placed edge of the window on its screen, in pixels from the screen's
    // top-left corner: of the inner area
    // (as designed), or of the outer frame (as Left and Top set it). Empty
    // until placed: the platform chooses.
    struct Edge {
        int at = 0;
        bool outer = false;
    };
    std::optional<Edge> m_leftEdge;
    std::optional<Edge> m_topEdge;
    bool m_placing = false; // shown, the window manager's frame not known yet
    // Every tab order set, in turn: set again once widgets are made. (The
    // controls are the form's own and live as long as it.)
    std::vector<std::vector<const Control*>> m_tabOrders;
};

}
