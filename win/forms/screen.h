#pragma once

namespace forms {

// The primary screen's size in twips (0 when there is none).
struct Screen {
    static float width();
    static float height();
};

}
