#include "frmclock.h"

#include "frmclock_design.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The program's value of pi. Its fractions are formed by dividing it where
// they are used, so the hands land exactly where this value puts them.
constexpr double pie = 3.1415926535;

// The point r from the dial centre along angle a: summed in double precision,
// stored in single precision like every line end and circle centre.
float xat(float centx, double r, double a) { return static_cast<float>(centx + r * std::sin(a)); }
float yat(std::int16_t centy, double r, double a) { return static_cast<float>(centy - r * std::cos(a)); }

// Widens a field about its centre to show each text whole, short of the
// controls on either side of it; where that is not enough, its face is made
// smaller until they fit.
void widen(forms::TextBox& field, const forms::Control& before, const forms::Control& after,
    std::initializer_list<QString> texts)
{
    float needed = field.width();
    for (const QString& text : texts)
        needed = std::max(needed, field.textWidth(text));
    if (needed <= field.width())
        return;
    const float gap = 15; // twips
    const float centre = field.left() + field.width() / 2;
    const float room
        = 2 * std::min(centre - (before.left() + before.width()), after.left() - centre) - 2 * gap;
    const float width = std::min(needed, room);
    field.move(centre - width / 2, field.top(), width, field.height());
    // Without the room (a long designator, Hebrew), a smaller face.
    forms::Font font = field.font();
    const auto fits = [&] {
        for (const QString& text : texts) {
            if (field.textWidth(text) > width)
                return false;
        }
        return true;
    };
    while (!fits() && font.size > 5) {
        font.size -= 0.25;
        field.setFont(font);
    }
}

// Sets a line's four ends at once, so it is repainted once where it moved.
void place(forms::Line& line, float x1, float y1, float x2, float y2) { line.setEnds(x1, y1, x2, y2); }

}

namespace d = frmclockdesign;

frmclock::frmclock(forms::Runtime& runtime)
    : Form(runtime, d::form())
    , mnusettings(*this, d::mnusettings)
    , mnustyle(mnusettings, d::mnustyle)
    , mnumodal2(mnustyle, d::mnumodal2)
    , mnumodal1(mnustyle, d::mnumodal1)
    , mnumode(mnusettings, d::mnumode)
    , mnuanl(mnumode, d::mnuanl)
    , mnudig(mnumode, d::mnudig)
    , tmalm(mnusettings, d::tmalm)
    , mnuabout(*this, d::mnuabout)
    , labtime(*this, d::labtime)
    , labnum(*this, d::labnum)
    , lnsec(*this, d::lnsec)
    , lnmin1(*this, d::lnmin)
    , lnmin2(*this, d::lnmin)
    , lnmin3(*this, d::lnmin)
    , lnmin4(*this, d::lnmin)
    , lnhr1(*this, d::lnhr)
    , lnhr2(*this, d::lnhr)
    , lnhr3(*this, d::lnhr)
    , lnhr4(*this, d::lnhr)
    , lnsect1(*this, d::lnsect1)
    , lnsect2(*this, d::lnsect2)
    , frSettings(*this, d::frSettings)
    , Shape1(frSettings, d::Shape1)
    , Label1(frSettings, d::Label1)
    , txttime(frSettings, d::txttime)
    , txthrt(frSettings, d::txthrt)
    , txtmint(frSettings, d::txtmint)
    , txtsect(frSettings, d::txtsect)
    , txtampmt(frSettings, d::txtampmt)
    , updntm(frSettings, d::updntm)
    , Label2(frSettings, d::Label2)
    , txtalaram(frSettings, d::txtalaram)
    , txthra(frSettings, d::txthra)
    , txtmina(frSettings, d::txtmina)
    , txtseca(frSettings, d::txtseca)
    , txtampmal(frSettings, d::txtampmal)
    , updnal(frSettings, d::updnal)
    , optalmon(frSettings, d::optalmon)
    , optalmoff(frSettings, d::optalmoff)
    , cmdOK(frSettings, d::cmdOK)
    , cmdcancel(frSettings, d::cmdcancel)
    , cmdapply(frSettings, d::cmdapply)
    , Timer1(*this, d::Timer1)
{
    setTabOrder(
        { &cmdcancel, &cmdapply, &cmdOK, &Label2, &Label1, &optalmon, &optalmoff, &txthrt, &txtmint, &txtsect,
            &txttime, &txthra, &txtmina, &txtseca, &txtalaram, &updntm, &updnal, &txtampmt, &txtampmal });
    wireevents();
}

frmclock::~frmclock() = default;

void frmclock::wireevents()
{
    Timer1.onTimer = [this] { Timer1_Timer(); };

    mnumodal2.onClick = [this] { mnumodal2_Click(); };
    mnumodal1.onClick = [this] { mnumodal1_Click(); };
    mnuanl.onClick = [this] { mnuanl_Click(); };
    mnudig.onClick = [this] { mnudig_Click(); };
    tmalm.onClick = [this] { tmalm_Click(); };
    mnuabout.onClick = [this] { mnuabout_Click(); };

    cmdOK.onClick = [this] { cmdOK_Click(); };
    cmdcancel.onClick = [this] { cmdcancel_Click(); };
    cmdapply.onClick = [this] { cmdapply_Click(); };

    txthrt.onGotFocus = [this] { txthrt_GotFocus(); };
    txtmint.onGotFocus = [this] { txtmint_GotFocus(); };
    txtsect.onGotFocus = [this] { txtsect_GotFocus(); };
    txtampmt.onGotFocus = [this] { txtampmt_GotFocus(); };
    txthra.onGotFocus = [this] { txthra_GotFocus(); };
    txtmina.onGotFocus = [this] { txtmina_GotFocus(); };
    txtseca.onGotFocus = [this] { txtseca_GotFocus(); };
    txtampmal.onGotFocus = [this] { txtampmal_GotFocus(); };

    txthrt.onKeyDown = [this](int keycode, int shift) { txthrt_KeyDown(keycode, shift); };
    txtmint.onKeyDown = [this](int keycode, int shift) { txtmint_KeyDown(keycode, shift); };
    txtsect.onKeyDown = [this](int keycode, int shift) { txtsect_KeyDown(keycode, shift); };
    txtampmt.onKeyDown = [this](int keycode, int shift) { txtampmt_KeyDown(keycode, shift); };
    txthra.onKeyDown = [this](int keycode, int shift) { txthra_KeyDown(keycode, shift); };
    txtmina.onKeyDown = [this](int keycode, int shift) { txtmina_KeyDown(keycode, shift); };
    txtseca.onKeyDown = [this](int keycode, int shift) { txtseca_KeyDown(keycode, shift); };
    txtampmal.onKeyDown = [this](int keycode, int shift) { txtampmal_KeyDown(keycode, shift); };

    updntm.onChange = [this] { updntm_Change(); };
    updnal.onChange = [this] { updnal_Change(); };
}

// ----- Field texts.

QString frmclock::hourtext(int hour)
{
    const int onclock = hour % 12;
    return QString::number(onclock == 0 ? 12 : onclock);
}

QString frmclock::numbertext(int value) { return QString::number(value); }

QString frmclock::ampmpattern() const
{
    // A row on the 12-hour clock must tell the half of the day: where the
    // system gives no designators, or one text for both, or ones that no
    // installed font can show in the fields and the readout, "AM" and "PM" do.
    const forms::LocaleTexts& texts = runtime().localeTexts();
    const bool distinct = !texts.amDesignator.isEmpty() && !texts.pmDesignator.isEmpty()
        && texts.amDesignator != texts.pmDesignator;
    if (!distinct)
        return QStringLiteral("AM/PM");
    if (texts.amDesignator != m_shownam || texts.pmDesignator != m_shownpm) {
        m_shownam = texts.amDesignator;
        m_shownpm = texts.pmDesignator;
        m_showable = true;
        for (const QFont& face : { txtampmt.shownFont(), labtime.shownFont() }) {
            for (const QString& text : { texts.amDesignator, texts.pmDesignator })
                m_showable = m_showable && forms::canShow(text, face);
        }
    }
    return m_showable ? QStringLiteral("AMPM") : QStringLiteral("AM/PM");
}

QString frmclock::ampmtext(const QDateTime& moment) const { return Format(moment, ampmpattern()); }

QString frmclock::designator(bool afternoon) const
{
    return Format(QTime(afternoon ? 12 : 0, 0), ampmpattern());
}

QString frmclock::readouttext(const QDateTime& moment) const
{
    return QStringLiteral(" ") + Format(moment, QStringLiteral("hh:mm:ss ") + ampmpattern());
}

std::optional<QTime> frmclock::rowtime(const forms::TextBox& hour, const forms::TextBox& minute,
    const forms::TextBox& second, const forms::TextBox& ampm) const
{
    const QString shown = hour.text() + ':' + minute.text() + ':' + second.text() + ' ' + ampm.text();
    return forms::TimeValue(shown, runtime().localeTexts());
}

std::int16_t frmclock::wholecentre(double extent)
{
    return static_cast<std::int16_t>(forms::CInt(extent / 2));
}

// ----- Shared steps.

void frmclock::readclock()
{
    // Minute, second and hour from one reading: separate readings taken across
    // a second, minute or hour boundary would mix two times, up to an hour apart.
    m_lastreading = Now();
    const QTime time = m_lastreading.time();
    curmin = static_cast<std::int16_t>(forms::Minute(time));
    cursec = static_cast<std::int16_t>(forms::Second(time));
    curhr = static_cast<std::int16_t>(forms::Hour(time));
}

void frmclock::sethandangles()
{
    secang = (pie / 30) * cursec;
    minang = (pie / 30) * curmin;
    hrang = (curhr * (pie / 30)) * 5;
    // The hour hand steps one minute mark every twelve minutes.
    hrang = hrang + forms::Int(curmin / 12.0) * (pie / 30);
}

// ----- The dial.

void frmclock::drawdialdots()
{
    ang = 0;
    for (idx = 1; idx <= 60; ++idx) {
        dotrad = idx % 5 == 0 ? 0.09 : 0.05;
        ang = ang + pie / 30;
        Circle(xat(centx, 3.6, ang), yat(centy, 3.6, ang), static_cast<float>(dotrad));
    }
}

void frmclock::drawhub()
{
    double radius = 0.18;
    for (int count = 0; count < 18; ++count) {
        Circle(centx, static_cast<float>(centy), static_cast<float>(radius));
        radius = radius - 0.01;
    }
}

void frmclock::drawhandsnormal()
{
    const float cx = centx;
    const auto cy = static_cast<float>(centy);

    place(lnsec, cx, cy, xat(centx, 3, secang), yat(centy, 3, secang));

    place(lnmin1, xat(centx, 2.7, minang), yat(centy, 2.7, minang), xat(centx, 0.18, minang - pie / 2),
        yat(centy, 0.18, minang - pie / 2));
    place(lnmin2, lnmin1.x1(), lnmin1.y1(), xat(centx, 0.18, minang + pie / 2),
        yat(centy, 0.18, minang + pie / 2));
    place(lnmin3, lnmin1.x2(), lnmin1.y2(), xat(centx, 0.6, minang + pie), yat(centy, 0.6, minang + pie));
    place(lnmin4, lnmin2.x2(), lnmin2.y2(), xat(centx, 0.6, minang + pie), yat(centy, 0.6, minang + pie));

    place(lnhr1, xat(centx, 2.2, hrang), yat(centy, 2.2, hrang), xat(centx, 0.25, hrang - pie / 2),
        yat(centy, 0.25, hrang - pie / 2));
    place(
        lnhr2, lnhr1.x1(), lnhr1.y1(), xat(centx, 0.25, hrang + pie / 2), yat(centy, 0.25, hrang + pie / 2));
    place(lnhr3, lnhr1.x2(), lnhr1.y2(), xat(centx, 0.59, hrang + pie), yat(centy, 0.59, hrang + pie));
    place(lnhr4, lnhr2.x2(), lnhr2.y2(), xat(centx, 0.59, hrang + pie), yat(centy, 0.59, hrang + pie));
}

void frmclock::drawhandselegant()
{
    lnsect1.setVisible(true);
    lnsect2.setVisible(true);

    const float cx = centx;
    const auto cy = static_cast<float>(centy);

    place(lnsec, cx, cy, xat(centx, 3, secang), yat(centy, 3, secang));
    place(lnsect1, lnsec.x1(), lnsec.y1(), xat(centx, 0.5, secang + pie), yat(centy, 0.5, secang + pie));
    place(lnsect2, lnsect1.x2(), lnsect1.y2(), xat(centx, 1, secang + pie), yat(centy, 1, secang + pie));

    place(lnmin1, xat(centx, 1.75, minang - pie / 30), yat(centy, 1.75, minang - pie / 30), cx, cy);
    place(lnmin2, xat(centx, 1.75, minang + pie / 30), yat(centy, 1.75, minang + pie / 30), lnmin1.x2(),
        lnmin1.y2());
    place(lnmin3, lnmin1.x1(), lnmin1.y1(), xat(centx, 2.8, minang), yat(centy, 2.8, minang));
    place(lnmin4, lnmin2.x1(), lnmin2.y1(), lnmin3.x2(), lnmin3.y2());

    place(lnhr1, xat(centx, 1.2, hrang - pie / 18), yat(centy, 1.2, hrang - pie / 18), cx, cy);
    place(
        lnhr2, xat(centx, 1.2, hrang + pie / 18), yat(centy, 1.2, hrang + pie / 18), lnhr1.x2(), lnhr1.y2());
    place(lnhr3, lnhr1.x1(), lnhr1.y1(), xat(centx, 2, hrang), yat(centy, 2, hrang));
    place(lnhr4, lnhr2.x1(), lnhr2.y1(), lnhr3.x2(), lnhr3.y2());
}

// ----- The tick.

void frmclock::showdigital()
{
    // The label sizes itself to its text: leave it alone when nothing changed.
    const QString text = readouttext(m_lastreading);
    if (labtime.caption() != text)
        labtime.setCaption(text);
}

void frmclock::Timer1_Timer()
{
    readclock();
    if (timelive) {
        m_rowreading = m_lastreading;
        txthrt.setText(hourtext(curhr));
        txtmint.setText(numbertext(curmin));
        txtsect.setText(numbertext(cursec));
        txtampmt.setText(ampmtext(m_lastreading));
    }
    sethandangles();
    if (mnusettings) {
        if (!mnuanl.checked())
            showdigital();
        else if (mnumodal2.checked())
            drawhandselegant();
        else
            drawhandsnormal();
    }
    if (optalmon.value() && alarmdue())
        firealarm();
}

bool frmclock::alarmdue() const
{
    // The rows are compared as times of day, read as Apply reads the time
    // row, so the designators' spelling ("am" or "AM") cannot keep it silent.
    const auto alarm = rowtime(txthra, txtmina, txtseca, txtampmal);
    const auto shown = rowtime(txthrt, txtmint, txtsect, txtampmt);
    return alarm && shown && alarm->hour() == shown->hour() && alarm->minute() == shown->minute()
        && std::abs(alarm->second() - shown->second()) <= 2;
}

void frmclock::firealarm()
{
    Beep();
    // Off before the box: ticks go on while it is open and, still inside the
    // two-second window, would raise another beep and box each.
    optalmon.setValue(false);
    optalmoff.setValue(true);
    MsgBox(QStringLiteral("Alaram time!!!!"), forms::MsgBoxStyle::OkOnly, QStringLiteral("Alarm"));
}

// ----- Start-up and activation.

void frmclock::fitdesignators()
{
    // Designators wider than "AM" and "PM" (Japanese ones) widen the AM/PM
    // fields (and shrink the readout's face, fitreadout): the designator
    // always shows whole.
    const QString morning = designator(false);
    const QString afternoon = designator(true);
    widen(txtampmt, txtsect, updntm, { morning, afternoon });
    widen(txtampmal, txtseca, updnal, { morning, afternoon });
}

void frmclock::fitreadout()
{
    // The readout's face shrinks until the widest reading fits the window's
    // inner width as designed (twice centx, taken at load). Measured when
    // the readout is about to show, not at start: the analog dial never
    // draws the readout's face.
    const float room = 2 * centx;
    forms::Font font = frmclockdesign::labtime.font;
    const QDate day(2000, 1, 1);
    for (int step = 0; step < 16; ++step) {
        labtime.setFont(font);
        float widest = 0;
        for (const QTime time : { QTime(0, 0), QTime(12, 0) }) {
            labtime.setCaption(readouttext(QDateTime(day, time)));
            widest = std::max(widest, labtime.width());
        }
        if (widest <= room)
            break;
        font.size = std::min(font.size * room / widest, font.size - 0.75);
    }
    labtime.setCaption(frmclockdesign::labtime.caption);
}

void frmclock::Form_Load()
{
    fitdesignators();
    setCaption(QStringLiteral("Clock - ") + ShortDate(Date()));
    mnuanl.setChecked(true);
    mnudig.setChecked(false);
    timelive = true;
    frSettings.setVisible(false);
    labtime.setVisible(false);
    optalmoff.setValue(true);
    // Taken once from the inner area as designed; later sizes leave the dial put.
    centx = scaleWidth() / 2;
    centy = wholecentre(scaleHeight());
    lnsect1.setVisible(false);
    lnsect2.setVisible(false);
    readclock();
    sethandangles();
    txthra.setText(hourtext(curhr));
    txtmina.setText(numbertext(curmin));
    txtseca.setText(numbertext(cursec));
    txtampmal.setText(ampmtext(m_lastreading));
    // The time row too, from the same reading: until the first tick it would
    // show the design's placeholder, which Apply would set the clock to.
    m_rowreading = m_lastreading;
    txthrt.setText(hourtext(curhr));
    txtmint.setText(numbertext(curmin));
    txtsect.setText(numbertext(cursec));
    txtampmt.setText(ampmtext(m_lastreading));
    if (!mnuanl.checked()) {
        showdigital();
    } else if (mnumodal2.checked()) {
        drawhub();
        drawhandselegant();
    } else {
        drawhandsnormal();
    }
}

void frmclock::Form_Activate()
{
    if (mnuanl.checked()) {
        drawdialdots();
        ang = 0;
        for (idx = 0; idx <= 11; ++idx) {
            ang = ang + pie / 6;
            forms::Label& numeral = labnum[static_cast<std::size_t>(idx)];
            numeral.setCaption(QString::number(idx + 1));
            numeral.setLeft(static_cast<float>(centx + 3 * std::sin(ang) - numeral.width() / 2.0));
            numeral.setTop(static_cast<float>(centy - 3 * std::cos(ang) - numeral.height() / 2.0));
        }
    }
    seltmhr = false;
    seltmmin = false;
    seltmsec = false;
    seltmampm = false;
    selalhr = false;
    selalmin = false;
    selalsec = false;
    selalampm = false;
}
