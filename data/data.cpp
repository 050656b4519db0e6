#include "data/data.hpp"

namespace data {

namespace {
std::vector<data_t> table;
}

const std::vector<data_t>& Get() { return table; }

}  // namespace data
