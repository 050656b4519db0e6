#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "web/base/error.hpp"
#include "web/tmpl/program.hpp"
#include "web/tmpl/value.hpp"

namespace web::tmpl {

/// Runs a function: a result that is a text is appended to `text`, and views it there.
using Call = Result (*)(std::span<const Value* const> arguments, const Command& command, Value& result,
                        std::string& text);

/// A function that templates may call.
struct Function {
    std::string_view name;
    std::size_t min_arguments;  ///< a piped value counts
    Call call;
};

/// The function of that name ("index", "printf"), or nullptr.
const Function* find_function(std::string_view name);

}  // namespace web::tmpl
