#pragma once

#include <array>
#include <vector>

namespace data {

/// One row of the sine table: x, then sin x.
using data_t = std::array<double, 2>;

/// The sine table, filled once during program initialisation.
const std::vector<data_t>& Get();

}  // namespace data
