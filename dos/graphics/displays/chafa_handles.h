#pragma once

#include <chafa.h>
#include <memory>

namespace graphics::displays {

// Owning handles for libchafa's reference-counted objects.
struct ChafaUnref {
    void operator()(ChafaCanvas* p) const { chafa_canvas_unref(p); }
    void operator()(ChafaCanvasConfig* p) const { chafa_canvas_config_unref(p); }
    void operator()(ChafaSymbolMap* p) const { chafa_symbol_map_unref(p); }
    void operator()(ChafaTermInfo* p) const { chafa_term_info_unref(p); }
};

using CanvasHandle = std::unique_ptr<ChafaCanvas, ChafaUnref>;
using CanvasConfigHandle = std::unique_ptr<ChafaCanvasConfig, ChafaUnref>;
using SymbolMapHandle = std::unique_ptr<ChafaSymbolMap, ChafaUnref>;
using TermInfoHandle = std::unique_ptr<ChafaTermInfo, ChafaUnref>;

// The terminal's sequences as libchafa knows them from the environment.
TermInfoHandle detected_term_info(char** environment);

}
