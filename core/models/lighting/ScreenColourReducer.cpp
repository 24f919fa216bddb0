/*
 * Reduces a screen image to one colour. The builder sums the pixel channels into a columns x rows
 * grid, and Grid turns each sum into a rounded mean. ReduceScreenGrid trims dark border rows, then
 * dark border columns, and averages the cells that remain.
 */
#include "models/lighting/ScreenColourReducer.h"

#include <algorithm>

namespace ivra::light {

ScreenGridBuilder::ScreenGridBuilder(uint32_t width, uint32_t height, size_t columns, size_t rows)
    : width_(width), height_(height), columns_(columns), rows_(rows), sums_(columns * rows) {}

// Pixels outside width x height are ignored.
void ScreenGridBuilder::Add(uint32_t x, uint32_t y, uint8_t red, uint8_t green, uint8_t blue) {
    if (x >= width_ || y >= height_) return;
    Sum& sum = sums_[RowOf(y) * columns_ + ColumnOf(x)];
    sum.red += red;
    sum.green += green;
    sum.blue += blue;
    ++sum.pixels;
}

ScreenGrid ScreenGridBuilder::Grid() const {
    ScreenGrid grid{columns_, rows_, std::vector<RgbCell>(sums_.size())};
    for (size_t i = 0; i < sums_.size(); ++i) {
        const Sum& sum = sums_[i];
        if (sum.pixels == 0) continue;
        // Rounded mean: a total of 5 over 2 pixels gives (5 + 1) / 2 = 3. Cells with no pixels
        // keep the default RgbCell.
        const auto mean = [&](uint64_t total) { return static_cast<uint8_t>((total + sum.pixels / 2) / sum.pixels); };
        grid.cells[i] = {mean(sum.red), mean(sum.green), mean(sum.blue)};
    }
    return grid;
}

// A cell is dark when even its brightest channel is below kDarkCellLevel.
bool IsDarkCell(const RgbCell& cell) {
    return std::max({cell.red, cell.green, cell.blue}) < kDarkCellLevel;
}

namespace {

bool RowIsDark(const ScreenGrid& grid, size_t row, size_t firstColumn, size_t endColumn) {
    for (size_t column = firstColumn; column < endColumn; ++column) {
        if (!IsDarkCell(grid.At(column, row))) return false;
    }
    return true;
}

bool ColumnIsDark(const ScreenGrid& grid, size_t column, size_t firstRow, size_t endRow) {
    for (size_t row = firstRow; row < endRow; ++row) {
        if (!IsDarkCell(grid.At(column, row))) return false;
    }
    return true;
}

}  // namespace

RgbCell ReduceScreenGrid(const ScreenGrid& grid) {
    // An empty grid, or one whose cell count disagrees with its size, gives the default cell.
    if (grid.columns == 0 || grid.rows == 0 || grid.cells.size() != grid.columns * grid.rows) return {};
    // Kept area: rows [top, bottom), columns [left, right).
    size_t top = 0;
    // Trims dark rows from the top and bottom; an all-dark grid gives the default cell.
    size_t bottom = grid.rows;
    while (top < bottom && RowIsDark(grid, top, 0, grid.columns)) ++top;
    while (bottom > top && RowIsDark(grid, bottom - 1, 0, grid.columns)) --bottom;
    if (top == bottom) return {};
    // Columns are judged only over the kept rows. Rows top and bottom - 1 each have a lit cell, so
    // right stays above left and the mean never divides by 0.
    size_t left = 0;
    size_t right = grid.columns;
    while (left < right && ColumnIsDark(grid, left, top, bottom)) ++left;
    while (right > left && ColumnIsDark(grid, right - 1, top, bottom)) --right;
    // Rows that are not all dark keep at least one column.

    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;
    for (size_t row = top; row < bottom; ++row) {
        for (size_t column = left; column < right; ++column) {
            const RgbCell& cell = grid.At(column, row);
            red += cell.red;
            green += cell.green;
            blue += cell.blue;
        }
    }
    // Every cell in the kept rectangle counts, dark ones included: 2 rows x 3 columns averages 6
    // cells, with rounding.
    const uint64_t cells = uint64_t{bottom - top} * (right - left);
    const auto mean = [cells](uint64_t total) { return static_cast<uint8_t>((total + cells / 2) / cells); };
    return {mean(red), mean(green), mean(blue)};
}

}  // namespace ivra::light
