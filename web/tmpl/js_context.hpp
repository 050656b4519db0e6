#pragma once

#include <cstdint>
#include <string>

namespace web::tmpl {

/// Where a point of a script element's JavaScript stands, followed byte by byte: in code,
/// a string, a comment or a regular expression.
class JsContext {
public:
    enum class Where : std::uint8_t {
        code,
        regex_start,  ///< after a "/" in code that starts a regular expression or a comment
        double_quoted,
        single_quoted,
        template_literal,
        nested,  ///< past "${" in a template literal, which the engine does not follow
        line_comment,
        block_comment,
        regex,
        regex_class,  ///< in "[...]" of a regular expression
    };

    /// Follows one byte of the script.
    void step(char c);

    /// Notes that a value was written here.
    void after_value();

    Where where() const;

    bool operator==(const JsContext&) const = default;

private:
    enum class State : std::uint8_t {
        code,
        slash,  ///< after a "/" in code: a comment, a regular expression or a division
        double_quoted,
        single_quoted,
        template_literal,
        nested,
        line_comment,
        block_comment,
        regex,
        regex_class,
    };

    void step_code(char c);
    void step_regex(char c);

    State state_ = State::code;
    bool escaped_ = false;          ///< after "\" in a string or a regular expression
    bool marked_ = false;           ///< after "*" in a block comment, or "$" in a template literal
    bool regex_may_follow_ = true;  ///< a "/" in code here would start a regular expression
    std::string word_;              ///< the identifier, or run of "+" or "-", just before, in code
};

}  // namespace web::tmpl
