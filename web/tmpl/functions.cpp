#include "web/tmpl/functions.hpp"

#include <algorithm>

#include "web/tmpl/printf.hpp"

namespace web::tmpl {
namespace {

/// index: the element of the first argument at each index in turn: "index $row 0".
Result call_index(std::span<const Value* const> arguments, const Command&, Value& result, std::string&) {
    // Each step writes `result` in place: whole copies of values cost more than the step.
    const Value* item = arguments[0];
    for (const Value* argument : arguments.subspan(1)) {
        const auto* i = std::get_if<std::int64_t>(argument);
        if (i == nullptr) return Error{"index must be an integer, not " + std::string(kind_name(*argument))};
        const auto* rows = std::get_if<Rows>(item);
        const auto* row = std::get_if<Row>(item);
        if (rows == nullptr && row == nullptr) return Error{"cannot index " + std::string(kind_name(*item))};
        const std::size_t size = rows != nullptr ? rows->size() : row->size();
        if (*i < 0 || static_cast<std::uint64_t>(*i) >= size) return Error{"index out of range: " + std::to_string(*i)};
        const auto at = static_cast<std::size_t>(*i);
        if (rows != nullptr) result.emplace<Row>((*rows)[at]);
        else result.emplace<double>((*row)[at]);
        item = &result;
    }
    return std::nullopt;
}

constexpr Function functions[] = {
    {"index", 2, call_index},
    {"printf", 1, call_printf},
};

}  // namespace

const Function* find_function(std::string_view name) {
    const auto it = std::find_if(std::begin(functions), std::end(functions), [&](const Function& f) { return f.name == name; });
    return it == std::end(functions) ? nullptr : it;
}

}  // namespace web::tmpl
