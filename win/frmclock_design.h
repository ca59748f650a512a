#pragma once

// The clock window as designed: the window, its menus and its controls with
// their designed properties. Places are left, top, width, height in twips;
// the panel's children are placed relative to the frame.

#include <QMenu> // before forms/menu.h, which uses QPointer<QMenu> with QMenu only declared

#include "forms/forms.h"

#include <QIcon>
#include <QImage>
#include <QList>

#include <vector>

// The drawing installed as the launcher's icon, clock-win.svg, rendered when
// the program is built at 16, 22, 24, 32, 48 and 64 pixels square.
QList<QImage> clockiconpictures();

namespace frmclockdesign {

// The window's icon (also the About window's), from those pictures. Needs a
// running QGuiApplication.
QIcon clockicon();

// The window, with the icon filled in.
forms::FormDesign form();

extern const forms::MenuDesign mnusettings;
extern const forms::MenuDesign mnustyle;
extern const forms::MenuDesign mnumodal2;
extern const forms::MenuDesign mnumodal1;
extern const forms::MenuDesign mnumode;
extern const forms::MenuDesign mnuanl;
extern const forms::MenuDesign mnudig;
extern const forms::MenuDesign tmalm;
extern const forms::MenuDesign mnuabout;

extern const forms::TimerDesign Timer1;

extern const forms::LabelDesign labtime;
extern const std::vector<forms::LabelDesign> labnum;

extern const forms::LineDesign lnsec;
extern const forms::LineDesign lnmin; // lnmin1 ... lnmin4
extern const forms::LineDesign lnhr; // lnhr1 ... lnhr4
extern const forms::LineDesign lnsect1;
extern const forms::LineDesign lnsect2;

extern const forms::FrameDesign frSettings;
extern const forms::ShapeDesign Shape1;
extern const forms::LabelDesign Label1;
extern const forms::TextBoxDesign txttime;
extern const forms::TextBoxDesign txthrt;
extern const forms::TextBoxDesign txtmint;
extern const forms::TextBoxDesign txtsect;
extern const forms::TextBoxDesign txtampmt;
extern const forms::UpDownDesign updntm;
extern const forms::LabelDesign Label2;
extern const forms::TextBoxDesign txtalaram;
extern const forms::TextBoxDesign txthra;
extern const forms::TextBoxDesign txtmina;
extern const forms::TextBoxDesign txtseca;
extern const forms::TextBoxDesign txtampmal;
extern const forms::UpDownDesign updnal;
extern const forms::OptionButtonDesign optalmon;
extern const forms::OptionButtonDesign optalmoff;
extern const forms::CommandButtonDesign cmdOK;
extern const forms::CommandButtonDesign cmdcancel;
extern const forms::CommandButtonDesign cmdapply;

}
