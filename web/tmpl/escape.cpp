#include "web/tmpl/escape.hpp"

#include <array>

#include "web/tmpl/number_format.hpp"

namespace web::tmpl {
namespace {

/// What each byte becomes in HTML text; empty: the byte itself.
constexpr auto html_replacements = [] {
    std::array<std::string_view, 256> r{};
    r['\0'] = "\xEF\xBF\xBD";
    r['"'] = "&#34;";
    r['&'] = "&amp;";
    r['\''] = "&#39;";
    r['+'] = "&#43;";
    r['<'] = "&lt;";
    r['>'] = "&gt;";
    return r;
}();

/// What each ASCII byte becomes inside a JSON string; empty: the byte itself.
constexpr auto json_replacements = [] {
    std::array<std::string_view, 128> r{};
    constexpr std::string_view controls[32] = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\u0008", "\\t",     "\\n",     "\\u000b", "\\u000c", "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
    for (std::size_t c = 0; c < 32; ++c) r[c] = controls[c];
    r['"'] = "\\\"";
    r['\\'] = "\\\\";
    r['<'] = "\\u003c";  // "</script>" cannot form
    r['>'] = "\\u003e";
    r['&'] = "\\u0026";
    return r;
}();

/// The length of the UTF-8 sequence at the start of `s`, or 0 when it is not UTF-8.
std::size_t utf8_length(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    const std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : (c >> 4) == 0xE ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[k]) >> 6) != 0x2) return 0;
    const auto second = static_cast<unsigned char>(s[1]);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (c == 0xE0 && second < 0xA0) return 0;
    if (c == 0xED && second >= 0xA0) return 0;
    if (c == 0xF0 && second < 0x90) return 0;
    if (c == 0xF4 && second >= 0x90) return 0;
    return len;
}

Result print_script(std::string& out, const Value& value) {
    const std::size_t start = out.size();
    if (Result failed = append_json(out, value)) return failed;
    // Keep the value apart from a neighbouring identifier: "return{{.x}}" is "return 1 ".
    auto sticky = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    };
    if (sticky(out[start])) out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), ' ');
    if (sticky(out.back())) out += ' ';
    return std::nullopt;
}

}  // namespace

void append_html_text_escaped(std::string& out, std::string_view text) {
    std::size_t run = 0;  // start of the bytes not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view replacement = html_replacements[static_cast<unsigned char>(text[i])];
        if (replacement.empty()) continue;
        out.append(text.substr(run, i - run)).append(replacement);
        run = i + 1;
    }
    out.append(text.substr(run));
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const std::string_view replacement = json_replacements[c];
            if (replacement.empty()) out += text[i];
            else out += replacement;
            i += 1;
            continue;
        }
        const std::size_t len = utf8_length(text.substr(i));
        const std::string_view sequence = text.substr(i, len);
        if (len == 0) out += "\\ufffd";
        else if (sequence == "\xE2\x80\xA8") out += "\\u2028";  // line terminators in JavaScript
        else if (sequence == "\xE2\x80\xA9") out += "\\u2029";
        else out += sequence;
        i += len == 0 ? 1 : len;
    }
    out += '"';
}

Result print(Output& out, const Value& value, Escaper escaper) {
    std::string text;
    if (escaper == Escaper::script) {
        if (Result failed = print_script(text, value)) return failed;
    } else if (const auto* string = std::get_if<std::string_view>(&value)) {
        append_html_text_escaped(text, *string);
    } else {
        std::string plain;  // numbers need no escaping but for the "+" of an exponent ("1e+21")
        append_text(plain, value);
        append_html_text_escaped(text, plain);
    }
    out.append(text);
    return std::nullopt;
}

}  // namespace web::tmpl
