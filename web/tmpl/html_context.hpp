#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "web/tmpl/escape.hpp"
#include "web/tmpl/js_context.hpp"

namespace web::tmpl {

/// Where a point of a template's output stands in the HTML document, followed over the
/// template's literal text byte by byte: it decides, once at load, how each action is
/// escaped, or that it cannot be escaped safely.
class HtmlContext {
public:
    /// Follows the template's literal `text`.
    void feed(std::string_view text);

    /// The escaper for an action that prints here; nothing when the engine cannot make such
    /// an action safe here (see `where`).
    std::optional<Escaper> escaper() const;

    /// Where this point is, for error texts: "HTML text", "an attribute value", ...
    std::string_view where() const;

    /// Notes that an action wrote a value here.
    void after_value();

    /// Whether this is HTML text outside any element of special content.
    bool is_text() const { return state_ == State::text; }

    bool operator==(const HtmlContext&) const = default;

private:
    enum class State : std::uint8_t {
        text,                  ///< HTML text
        tag_open,              ///< after "<"
        end_tag_open,          ///< after "</"
        tag_name,              ///< in a tag's name
        before_attribute,      ///< in a tag, between attributes
        attribute_name,        ///< in an attribute's name
        after_attribute_name,  ///< after an attribute's name, before "=" or the next one
        before_value,          ///< after "="
        value_double_quoted,   ///< in a value in double quotes
        value_single_quoted,   ///< in a value in single quotes
        value_unquoted,        ///< in a value without quotes
        markup_open,           ///< after "<!"
        markup_dash,           ///< after "<!-"
        comment,               ///< in "<!-- -->"
        bogus,                 ///< in "<!doctype html>" or "<?...>", up to ">"
        rcdata,                ///< in a title or textarea: text up to its end tag
        raw_text,              ///< in a style, or a script that is not JavaScript
        script,                ///< in JavaScript, see `JsContext`
        unsupported,           ///< past something the engine does not follow
    };

    struct Description;
    Description describe() const;

    void step(char c);
    void step_tag(char c);
    bool reads_type() const;
    void take_value(char c);
    void end_attribute();
    void finish_tag();
    bool ends_element(char c);
    void enter_text();
    void step_script(char c);

    State state_ = State::text;
    JsContext js_;                    ///< where in the script, in `script`
    std::uint8_t dashes_ = 0;         ///< bytes of "<!--" matched in a script, or "-" before a comment's ">"
    std::string_view end_name_;       ///< the element whose end tag ends rcdata, raw text or script
    std::size_t end_matched_ = 0;     ///< bytes of "</" + `end_name_` matched so far
    std::string tag_;                 ///< lower-case name of the tag being read; "/p" for "</p>"
    std::string attribute_;           ///< lower-case name of the attribute being read
    std::string value_;               ///< the value of the script's first type attribute
    bool has_type_ = false;
};

}  // namespace web::tmpl
