#pragma once

#include <cctype>
#include <string>

namespace support {

/// Names a parameterised test after its case's `name`, with '_' for each character that is
/// no letter or digit: the case "head of 4096 bytes" runs as "head_of_4096_bytes".
inline constexpr auto case_name = [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
};

}  // namespace support
