// Compiling this file is the check: a program's file that includes only
// <forms/forms.h>, before any Qt widget header, can use every member the
// layer defines in its headers.
#include <forms/forms.h>

namespace {

[[maybe_unused]] bool hasItems(const forms::Menu& menu)
{
    return menu.items() != nullptr && menu.action().isEnabled();
}

}
