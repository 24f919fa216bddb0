// The screen reduced to the one colour the screen-colour light shows.
//
// The picture is first cut into a grid of cells (16 x 9 by default), each
// the mean of the pixels it covers. Dark border rows and columns are then
// dropped, so the black bars of a letterboxed or pillarboxed film do not
// dim the colour: from each edge inwards, a row (or column) goes while
// every one of its cells is dark (its brightest component below
// kDarkCellLevel). Rows go first, then columns within the rows left. The
// colour is the mean of the remaining cells, rounded; a screen that is dark
// all over gives black. Dark cells inside the kept area still count: a dark
// scene is shown dark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ivra::light {

inline constexpr size_t kScreenGridColumns = 16;
inline constexpr size_t kScreenGridRows = 9;
inline constexpr uint8_t kDarkCellLevel = 24;

struct RgbCell {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const RgbCell&) const = default;
};

struct ScreenGrid {
    size_t columns = 0;
    size_t rows = 0;
    std::vector<RgbCell> cells;  // row by row, columns x rows of them

    const RgbCell& At(size_t column, size_t row) const { return cells[row * columns + column]; }
};

// Collects the pixels of a width x height picture into the grid's cell
// means. Pixels may be a subset (every n-th): each cell is the mean of the
// pixels it was given; a cell given none is black.
class ScreenGridBuilder {
public:
    ScreenGridBuilder(uint32_t width, uint32_t height, size_t columns = kScreenGridColumns,
                      size_t rows = kScreenGridRows);

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    // The cell row a picture row falls in, and the cell column of a pixel.
    size_t RowOf(uint32_t y) const { return height_ == 0 ? 0 : static_cast<size_t>(uint64_t{y} * rows_ / height_); }
    size_t ColumnOf(uint32_t x) const { return width_ == 0 ? 0 : static_cast<size_t>(uint64_t{x} * columns_ / width_); }
    // Pixels outside the picture are ignored.
    void Add(uint32_t x, uint32_t y, uint8_t red, uint8_t green, uint8_t blue);
    ScreenGrid Grid() const;

private:
    struct Sum {
        uint64_t red = 0;
        uint64_t green = 0;
        uint64_t blue = 0;
        uint64_t pixels = 0;
    };

    uint32_t width_;
    uint32_t height_;
    size_t columns_;
    size_t rows_;
    std::vector<Sum> sums_;
};

bool IsDarkCell(const RgbCell& cell);

// The grid's one colour, as described above; black for an empty grid.
RgbCell ReduceScreenGrid(const ScreenGrid& grid);

}  // namespace ivra::light
