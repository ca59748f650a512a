#pragma once

#include "cell_grid.h"
#include "chafa_picture.h"
#include "encoder.h"
#include "text_cells.h"

#include <optional>
#include <vector>

namespace graphics::displays {

// The picture as symbols in cells (Unicode blocks or ASCII), its texts
// written over them as characters in their colours, sharper than their
// pixels in cells. Only the cells that differ from the frame shown are
// written.
class SymbolsEncoder final : public Encoder {
public:
    explicit SymbolsEncoder(TerminalCapabilities);

    void set_geometry(CellBox box, Size cell_pixels) override;
    std::string frame(Surface const&, Damage const* damage) override;

private:
    ChafaPicture m_picture;
    CellBox m_box;
    std::optional<CellGrid> m_shown;
    std::optional<CellGrid> m_next; // room for the grid after it
    std::vector<PlacedText> m_texts; // where the texts of the last frame stand
    // The picture m_shown was converted from, the texts' pixels left out.
    std::optional<Surface> m_converted;
};

}
