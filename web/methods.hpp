#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace web {

/// The request methods the server knows, in the order in which `Allow` lists them.
inline constexpr std::array<std::string_view, 9> known_methods = {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                                                  "CONNECT", "OPTIONS", "TRACE", "PATCH"};

/// A set of known methods, by their positions in `known_methods`.
using MethodSet = std::bitset<known_methods.size()>;

/// The position of `method` in `known_methods`, compared with exact case ("get" is none).
constexpr std::optional<std::size_t> method_index(std::string_view method) {
    for (std::size_t i = 0; i < known_methods.size(); ++i)
        if (known_methods[i] == method) return i;
    return std::nullopt;
}

/// The methods of the set in the order of `known_methods`, joined by ", ": "GET, HEAD".
std::string method_list(const MethodSet& methods);

}  // namespace web
