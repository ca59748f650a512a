#include "frmclock.h"

// The time and alarm settings panel.

void frmclock::tmalm_Click() {}

void frmclock::cmdOK_Click() {}

void frmclock::cmdcancel_Click() {}

void frmclock::cmdapply_Click() {}

void frmclock::txthrt_GotFocus() {}

void frmclock::txtmint_GotFocus() {}

void frmclock::txtsect_GotFocus() {}

void frmclock::txtampmt_GotFocus() {}

void frmclock::txthra_GotFocus() {}

void frmclock::txtmina_GotFocus() {}

void frmclock::txtseca_GotFocus() {}

void frmclock::txtampmal_GotFocus() {}

void frmclock::updntm_Change() {}

void frmclock::updnal_Change() {}

void frmclock::closesettings() {}

void frmclock::begintimeedit() {}

void frmclock::endtimeedit() {}

void frmclock::applytime() {}

void frmclock::steptimefield() {}

void frmclock::stepalarmfield() {}
