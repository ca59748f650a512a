// The mode and style menus, the right-click pop-up of the Settings menu and
// the About command.

#include "frmabout.h"
#include "frmclock.h"

void frmclock::mnuanl_Click()
{
    mnuanl.setChecked(true);
    mnudig.setChecked(false);
    labtime.setVisible(false);
    mnustyle.setEnabled(true);
    closesettings();
    for (idx = 0; idx <= 11; ++idx)
        labnum[idx].setVisible(true);
    for (forms::Line* hand : { &lnhr1, &lnhr2, &lnhr3, &lnhr4, &lnmin1, &lnmin2, &lnmin3, &lnmin4, &lnsec })
        hand->setVisible(true);
    if (mnumodal2.checked()) {
        lnsect1.setVisible(true);
        lnsect2.setVisible(true);
        drawhub();
    } else {
        Cls();
    }
    drawdialdots();
}

void frmclock::mnudig_Click()
{
    Cls();
    setWidth(5175);
    setHeight(1665);
    fitreadout();
    labtime.setVisible(true);
    mnudig.setChecked(true);
    mnuanl.setChecked(false);
    mnustyle.setEnabled(false);
    for (int numeral = 0; numeral <= 11; ++numeral)
        labnum[numeral].setVisible(false);
    for (forms::Line* hand :
        { &lnhr1, &lnhr2, &lnhr3, &lnhr4, &lnmin1, &lnmin2, &lnmin3, &lnmin4, &lnsec, &lnsect1, &lnsect2 })
        hand->setVisible(false);
    labtime.setCaption(readouttext(Now()));
}

void frmclock::mnumodal1_Click()
{
    Cls();
    drawdialdots();
    lnsect1.setVisible(false);
    lnsect2.setVisible(false);
    mnumodal1.setChecked(true);
    mnumodal2.setChecked(false);
    drawhandsnormal();
}

void frmclock::mnumodal2_Click()
{
    mnumodal2.setChecked(true);
    mnumodal1.setChecked(false);
    drawhub();
    drawhandselegant();
}

void frmclock::mnuabout_Click()
{
    // A fresh window each time: its Load centres it on the screen as it is now.
    frmabout about(runtime());
    about.ShowModal();
}

void frmclock::Form_MouseDown(int button, int /*shift*/, float /*x*/, float /*y*/)
{
    // While the panel is open the Settings menu is disabled, and so is its
    // pop-up: its items would close the panel behind the disabled menu and
    // leave the hands standing still.
    if (button == forms::RightButton && mnusettings.enabled())
        PopupMenu(mnusettings);
}
