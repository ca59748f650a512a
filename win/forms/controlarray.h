/*
 * Builds one owned control per design at construction; a design's position in the vector becomes
 * its control's index.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace forms {

class Container;

// Controls of one kind under one name, reached by index: labnum[0] ... labnum[11].
template <typename ControlType> class ControlArray {
public:
    template <typename Design> ControlArray(Container& container, const std::vector<Design>& designs)
    {
        m_controls.reserve(designs.size());
        for (const auto& design : designs)
            m_controls.push_back(std::make_unique<ControlType>(container, design));
    }

    // An index past the end throws std::out_of_range, through at().
    ControlType& operator[](std::size_t index) { return *m_controls.at(index); }
    const ControlType& operator[](std::size_t index) const { return *m_controls.at(index); }
    std::size_t size() const { return m_controls.size(); }
    int lbound() const { return 0; }
    // Twelve controls give 11; none give -1, so a loop from lbound() up to ubound() does nothing.
    int ubound() const { return static_cast<int>(m_controls.size()) - 1; }

private:
    std::vector<std::unique_ptr<ControlType>> m_controls;
};

}
