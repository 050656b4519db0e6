/*
 * Joins the methods of a set into a list for Allow, in the order of `known_methods`.
 */
#include "web/methods.hpp"

namespace web {

std::string method_list(const MethodSet& methods) {
    std::string list;
    for (std::size_t i = 0; i < known_methods.size(); ++i) {
        if (!methods.test(i)) continue;
        if (!list.empty()) list += ", ";
        list += known_methods[i];
    }
    return list;
}

}  // namespace web
