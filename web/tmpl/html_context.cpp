/*
 * Follows a template's text byte by byte through HTML, to tell where an action stands and how its
 * value must be escaped. `step` moves through text, tags, attributes, comments and markup
 * declarations. `finish_tag` enters the content state of a special element. Inside a JavaScript
 * script element, each byte also goes to `js_`, while `ends_element` watches for the element's end
 * tag. `describe` turns the current state into a place name and an escaper, and only HTML text,
 * title or textarea content, and JavaScript code have an escaper. After a value is printed inside
 * a script, `after_value` must be called; `enter_text` resets every field.
 */
#include "web/tmpl/html_context.hpp"

#include <algorithm>
#include <array>

#include "web/base/ascii.hpp"

namespace web::tmpl {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// Elements whose content is not parsed as HTML; the script's kind depends on its type.
struct SpecialElement {
    std::string_view name;
    bool rcdata;       ///< text with character references, which HTML escaping keeps safe
    bool never_ends;   ///< plaintext: the rest of the document is its content
};
// Elements found here by their exact lower-case name change the state after their start tag. Any
// other tag, and every end tag, leaves the context in HTML text.
constexpr SpecialElement special_elements[] = {
    {"script", false, false},  {"style", false, false},   {"textarea", true, false},
    {"title", true, false},    {"xmp", false, false},     {"iframe", false, false},
    {"noembed", false, false}, {"noframes", false, false}, {"noscript", false, false},
    {"plaintext", false, true},
};

/// Script types that browsers run as JavaScript, in lower case, without parameters.
constexpr std::string_view javascript_types[] = {
    "", "text/javascript", "application/javascript", "text/ecmascript", "application/ecmascript", "module",
};

// Cuts the type at its first ';', trims HTML spaces and compares without case. "Text/JavaScript;
// charset=utf-8" matches, and an empty or missing type, read as "", counts as JavaScript.
bool is_javascript_type(std::string_view type) {
    type = type.substr(0, type.find(';'));
    while (!type.empty() && ascii::is_html_space(type.front())) type.remove_prefix(1);
    while (!type.empty() && ascii::is_html_space(type.back())) type.remove_suffix(1);
    return std::any_of(std::begin(javascript_types), std::end(javascript_types),
                       [&](std::string_view t) { return ascii::iequals(t, type); });
}

}  // namespace

struct HtmlContext::Description {
    std::string_view where;
    std::optional<Escaper> escaper;
};

namespace {

/// A table of descriptions keyed by a state of an enum.
template <class Key>
struct Described {
    Key key;
    std::string_view where;
    std::optional<Escaper> escaper;
};

/// Whether `rows` has one row per state, in the order of the enum, so that a state is its
/// row's index.
template <class Key, std::size_t size>
constexpr bool keyed_in_order(const std::array<Described<Key>, size>& rows) {
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<std::size_t>(rows[i].key) != i) return false;
    return true;
}

}  // namespace

// Checks run from the most specific to the least. First a partly matched end tag of a title or
// textarea, then any state other than script by its row. In a script, a fully matched "</script"
// or a matched "<!-" comes next, and last the place within the JavaScript.
HtmlContext::Description HtmlContext::describe() const {
    static constexpr std::string_view tag = "a tag";
    static constexpr std::string_view value = "an attribute value";
    static constexpr std::string_view markup = "a markup declaration";
    static constexpr Description end_tag{"what may be an end tag", std::nullopt};
    static constexpr std::array<Described<State>, 19> states{{
        {State::text, "HTML text", Escaper::html},
        {State::tag_open, tag, std::nullopt},
        {State::end_tag_open, tag, std::nullopt},
        {State::tag_name, tag, std::nullopt},
        {State::before_attribute, tag, std::nullopt},
        {State::attribute_name, tag, std::nullopt},
        {State::after_attribute_name, tag, std::nullopt},
        {State::before_value, value, std::nullopt},
        {State::value_double_quoted, value, std::nullopt},
        {State::value_single_quoted, value, std::nullopt},
        {State::value_unquoted, value, std::nullopt},
        {State::markup_open, markup, std::nullopt},
        {State::markup_dash, markup, std::nullopt},
        {State::comment, "an HTML comment", std::nullopt},
        {State::bogus, markup, std::nullopt},
        {State::rcdata, "a title or textarea element", Escaper::html},
        {State::raw_text, "a style element or a script that is not JavaScript", std::nullopt},
        {State::script, "JavaScript", std::nullopt},
        {State::unsupported, "a script element after \"<!--\", or a plaintext element", std::nullopt},
    }};
    static_assert(keyed_in_order(states), "one row per state, in the order of the enum");
    using Where = JsContext::Where;
    static constexpr std::array<Described<Where>, 10> scripts{{
        {Where::code, "JavaScript code", Escaper::script},
        {Where::regex_start, "a JavaScript regular expression", std::nullopt},
        {Where::double_quoted, "a JavaScript string", std::nullopt},
        {Where::single_quoted, "a JavaScript string", std::nullopt},
        {Where::template_literal, "a JavaScript template literal", std::nullopt},
        {Where::nested, "a JavaScript template literal's \"${\"", std::nullopt},
        {Where::line_comment, "a JavaScript comment", std::nullopt},
        {Where::block_comment, "a JavaScript comment", std::nullopt},
        {Where::regex, "a JavaScript regular expression", std::nullopt},
        {Where::regex_class, "a JavaScript regular expression", std::nullopt},
    }};
    static_assert(keyed_in_order(scripts), "one row per place in a script, in the order of the enum");
    auto description = [](const auto& row) { return Description{row.where, row.escaper}; };
    // In title or textarea content even a lone "<" already counts, since the value may be empty
    // and the template text after it could complete the end tag.
    if (state_ == State::rcdata && end_matched_ > 0) return end_tag;  // "</tit{{ "" }}le>" would end it
    if (state_ != State::script) return description(states[static_cast<std::size_t>(state_)]);
    // A value never starts with "/", "!" or a letter, but may start with a space or "-".
    if (end_matched_ == 2 + end_name_.size()) return end_tag;                        // "</script" + " 1"
    if (dashes_ == 3) return {"what may be \"<!--\"", std::nullopt};                 // "<!-" + "-1"
    return description(scripts[static_cast<std::size_t>(js_.where())]);
}

std::optional<Escaper> HtmlContext::escaper() const { return describe().escaper; }

std::string_view HtmlContext::where() const { return describe().where; }

// Each byte goes through `step` in order, so feeding text in pieces gives the same state as
// feeding it whole.
void HtmlContext::feed(std::string_view text) {
    for (char c : text) step(c);
}

// Only a script context changes. `js_` learns that a value ended here, and any partial "</script"
// or "<!--" match is dropped, because the printed value stands between those bytes and the next
// ones.
void HtmlContext::after_value() {
    if (state_ != State::script) return;
    js_.after_value();
    end_matched_ = 0;
    dashes_ = 0;
}

// Assigning a fresh context resets every field at once: the tag name, the attribute, the collected
// type value, the end name, the match counters and `js_`.
void HtmlContext::enter_text() {
    *this = HtmlContext{};
}

void HtmlContext::step(char c) {
    switch (state_) {
    case State::text:
        if (c == '<') state_ = State::tag_open;
        return;
    // A letter starts a start tag's lower-case name, and "</", "<!" and "<?" lead to end tags,
    // markup declarations and the bogus state. A second '<' keeps the tag open, so "<<a" opens
    // "a"; any other byte returns to text.
    case State::tag_open:
        if (is_letter(c)) {
            tag_.assign(1, ascii::to_lower(c));
            state_ = State::tag_name;
        } else if (c == '/') {
            state_ = State::end_tag_open;
        } else if (c == '!') {
            state_ = State::markup_open;
        } else if (c == '?') {
            state_ = State::bogus;
        } else if (c != '<') {
            state_ = State::text;
        }
        return;
    // End tag names get a leading "/" in `tag_`, so `finish_tag` never matches them against the
    // special elements. "</" followed by a non-letter other than '>' stays bogus until '>'.
    case State::end_tag_open:
        if (is_letter(c)) {
            tag_ = std::string("/") + ascii::to_lower(c);
            state_ = State::tag_name;
        } else {
            state_ = c == '>' ? State::text : State::bogus;  // "</>" is dropped
        }
        return;
    // Only "<!--" opens a comment. "<!-" waits in markup_dash, "<!>" and "<!->" return to text,
    // and any other byte makes the declaration bogus until '>'.
    case State::markup_open:
    case State::markup_dash:
        if (c == '-' && state_ == State::markup_dash) {
            state_ = State::comment;
            dashes_ = 0;
        } else {
            state_ = c == '-' ? State::markup_dash : c == '>' ? State::text : State::bogus;
        }
        return;
    // `dashes_` counts the dashes just read, stopping at 2, and is tested before it is updated. So
    // "-->" and "--->" end the comment, while "- ->" does not.
    case State::comment:
        if (c == '>' && dashes_ >= 2) state_ = State::text;
        dashes_ = c == '-' ? static_cast<std::uint8_t>(std::min(dashes_ + 1, 2)) : 0;
        return;
    case State::bogus:
        if (c == '>') state_ = State::text;
        return;
    // Content of these elements changes nothing until the element's end tag.
    case State::rcdata:
    case State::raw_text:
        ends_element(c);
        return;
    // A byte that completes the end tag is not passed on to the script. Every other byte is,
    // including the bytes of a partial "</scr".
    case State::script:
        if (!ends_element(c)) step_script(c);
        return;
    // No byte leaves this state; only `enter_text` resets it.
    case State::unsupported:
        return;
    default:
        step_tag(c);
        return;
    }
}

void HtmlContext::step_tag(char c) {
    const bool space = ascii::is_html_space(c);
    switch (state_) {
    case State::tag_name:
        if (space || c == '/') state_ = State::before_attribute;
        else if (c == '>') finish_tag();
        else tag_ += ascii::to_lower(c);
        return;
    case State::before_attribute:
    case State::after_attribute_name:
        // '=' names a value only after an attribute name; in before_attribute it begins an
        // attribute name of its own. Any other non-space byte ends the previous attribute first.
        if (c == '=' && state_ == State::after_attribute_name) {
            state_ = State::before_value;
        } else if (c == '>') {
            finish_tag();
        } else if (c == '/') {
            state_ = State::before_attribute;
        } else if (!space) {
            end_attribute();
            attribute_.assign(1, ascii::to_lower(c));
            state_ = State::attribute_name;
        }
        return;
    case State::attribute_name:
        // '/' drops back before the next attribute without ending this one. The attribute is ended
        // when the next one starts or the tag finishes.
        if (space) state_ = State::after_attribute_name;
        else if (c == '/') state_ = State::before_attribute;
        else if (c == '=') state_ = State::before_value;
        else if (c == '>') finish_tag();
        else attribute_ += ascii::to_lower(c);
        return;
    case State::before_value:
        if (c == '"') state_ = State::value_double_quoted;
        else if (c == '\'') state_ = State::value_single_quoted;
        else if (c == '>') finish_tag();
        else if (!space) state_ = State::value_unquoted, take_value(c);
        return;
    case State::value_double_quoted:
    case State::value_single_quoted:
        // Inside quotes, '>' and spaces are part of the value; only the matching quote ends it.
        if (c == (state_ == State::value_double_quoted ? '"' : '\'')) end_attribute(), state_ = State::before_attribute;
        else take_value(c);
        return;
    case State::value_unquoted:
        if (space) end_attribute(), state_ = State::before_attribute;
        else if (c == '>') finish_tag();
        else take_value(c);
        return;
    default:
        return;
    }
}

// Only the first type attribute of a script start tag is collected. End tags have names beginning
// with "/", so they never qualify.
bool HtmlContext::reads_type() const { return tag_ == "script" && attribute_ == "type" && !has_type_; }

void HtmlContext::take_value(char c) {
    if (reads_type()) value_ += c;
}

// An attribute ends when the next one begins or the tag finishes. A script type given with no
// value ends with `value_` empty, which counts as JavaScript.
void HtmlContext::end_attribute() {
    if (reads_type()) has_type_ = true;  // the first type attribute counts
    attribute_.clear();
}

void HtmlContext::finish_tag() {
    end_attribute();
    const auto special = std::find_if(std::begin(special_elements), std::end(special_elements),
                                      [&](const SpecialElement& e) { return e.name == tag_; });
    // Both are read before `enter_text` clears `tag_` and `value_`.
    const bool script = tag_ == "script", javascript = script && is_javascript_type(value_);
    enter_text();
    if (special == std::end(special_elements)) return;  // end tags too: their names begin with "/"
    end_name_ = special->name;
    // `<script type=module>` gives script, `<script type="text/template">` gives raw_text,
    // `<title>` gives rcdata and `<plaintext>` gives unsupported.
    state_ = special->never_ends ? State::unsupported
             : special->rcdata   ? State::rcdata
             : javascript        ? State::script
                                 : State::raw_text;
}

// `end_matched_` counts the bytes of "</" plus `end_name_` matched so far, without regard to case.
// For title a full match is 7 bytes, and "</TITLE>" ends the element.
bool HtmlContext::ends_element(char c) {
    const std::size_t full = 2 + end_name_.size();
    if (end_matched_ == full && (ascii::is_html_space(c) || c == '/' || c == '>')) {
        const std::string_view name = end_name_;
        enter_text();
        tag_ = "/" + std::string(name);
        // The end tag then goes through the tag states like any other tag, so its attributes are
        // skipped and its '>' returns to text.
        if (c == '>') finish_tag();
        else state_ = State::before_attribute;
        return true;
    }
    const char expected = end_matched_ == 0 ? '<' : end_matched_ == 1 ? '/' : end_matched_ < full ? end_name_[end_matched_ - 2] : 0;
    // A mismatched '<' may start a new end tag, so it counts as the first matched byte:
    // "<</title>" still ends the element.
    end_matched_ = ascii::to_lower(c) == expected ? end_matched_ + 1 : c == '<' ? 1 : 0;
    return false;
}

void HtmlContext::step_script(char c) {
    // Inside "<!--" a "<script" would keep the next "</script>" from ending the element.
    static constexpr std::string_view comment_open = "<!--";
    // Here `dashes_` counts the bytes of "<!--" matched so far, and a '<' restarts the match at 1.
    dashes_ = c == comment_open[dashes_] ? dashes_ + 1 : c == '<' ? 1 : 0;
    if (dashes_ == comment_open.size()) state_ = State::unsupported;
    else js_.step(c);
}

}  // namespace web::tmpl
