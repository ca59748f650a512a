#include "frmclock.h"

// The mode and style menus, the right click and the About command.

void frmclock::mnuanl_Click() {}

void frmclock::mnudig_Click() {}

void frmclock::mnumodal1_Click() {}

void frmclock::mnumodal2_Click() {}

void frmclock::mnuabout_Click() {}

void frmclock::Form_MouseDown(int, int, float, float) {}
