#pragma once

#include "forms/commandbutton.h"
#include "forms/form.h"
#include "forms/frame.h"
#include "forms/label.h"

// The About window: title, author, credits and a "Bye" button. It keeps no
// state; the clock window makes a fresh one for each showing.
class frmabout : public forms::Form {
public:
    explicit frmabout(forms::Runtime& runtime);

    forms::Label Label1;
    forms::Frame Frame1;
    forms::Label Label3;
    forms::Label Label4;
    forms::Label Label2;
    forms::Frame Frame2;
    forms::Label Label5;
    forms::Label Label6;
    forms::CommandButton Command1;

    void Form_Load() override;
    void Command1_Click();
};
