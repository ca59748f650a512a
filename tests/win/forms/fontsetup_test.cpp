#include "forms/fontsetup.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

namespace {

// Whether waited for or not, and however often, it leaves fontconfig set up
// and the program able to go on (a thread left running would end it).
TEST(FontSetUp, LeavesFontconfigReadWhetherWaitedForOrNot)
{
    {
        forms::FontSetUp unwaited;
    }
    forms::FontSetUp setUp;
    setUp.wait();
    setUp.wait();
    FcConfig* config = FcConfigGetCurrent();
    ASSERT_NE(config, nullptr);
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    EXPECT_GT(fonts->nfont, 0);
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

}
