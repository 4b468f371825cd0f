#pragma once

#include "fileerror.h"

#include <array>
#include <cstddef>

namespace stridemark {

// A table whose rows are numbered from 1, as the race's data model numbers
// them. A row outside 1..N is "index out of range" (error 9), never a stray
// memory access.
template <typename Row, int N> class Rows {
public:
    static constexpr int count = N;

    Row& operator()(int row)
    {
        check(row);
        return rows_[static_cast<std::size_t>(row - 1)];
    }
    const Row& operator()(int row) const
    {
        check(row);
        return rows_[static_cast<std::size_t>(row - 1)];
    }
    void fill(const Row& value) { rows_.fill(value); }
    auto begin() { return rows_.begin(); }
    auto end() { return rows_.end(); }
    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }

private:
    static void check(int row)
    {
        if (row < 1 || row > N) throwFileError(errc::IndexOutOfRange);
    }
    std::array<Row, N> rows_{};
};

} // namespace stridemark
