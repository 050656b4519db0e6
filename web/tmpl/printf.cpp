/*
 * Compiles printf formats into pieces at parse time and runs them at render time. `compile_format`
 * splits a format into text pieces, which view the format, and verb pieces with their decimals.
 * `verb_count` counts the verbs, which the parser matches against the values given. `call_printf`
 * walks the pieces, takes the values after the format in order, and appends to one string whose
 * new part becomes the result.
 */
#include "web/tmpl/printf.hpp"

#include <algorithm>
#include <charconv>

#include "web/tmpl/number_format.hpp"

namespace web::tmpl {

Result compile_format(std::string_view format, std::vector<FormatPiece>& pieces) {
    using Verb = FormatPiece::Verb;
    for (std::size_t i = 0; i < format.size();) {
        // `npos` is capped to the size, so the text after the last verb is pushed and the loop
        // ends.
        const std::size_t percent = std::min(format.find('%', i), format.size());
        if (percent > i) pieces.push_back({Verb::text, format.substr(i, percent - i), 0});
        if (percent == format.size()) break;
        std::size_t p = percent + 1;
        while (p < format.size() && format[p] == '0') ++p;  // zero fill, which needs a width to show
        int decimals = -1;
        if (p < format.size() && format[p] == '.') {
            const char* first = format.data() + p + 1;
            const char* last = format.data() + format.size();
            // `decimals` is set to 0 before the read because `from_chars` leaves it unchanged when
            // the precision has no digits: "%.f" has 0 decimals, and `end` stays just after the
            // point.
            decimals = 0;
            const auto [end, error] = std::from_chars(first, last, decimals);
            // "%.100f" is refused.
            if (error == std::errc::result_out_of_range || decimals > max_decimals)
                return Error{"printf: precision above " + std::to_string(max_decimals)};
            p = static_cast<std::size_t>(end - format.data());
        }
        if (p >= format.size()) return Error{"printf: incomplete verb at the end of \"" + std::string(format) + "\""};
        const char verb = format[p];
        const std::string_view spec = format.substr(percent, p + 1 - percent);
        // "%%" counts only right after the percent, so "%0%" is refused. "%.2d" and "%.2v" are
        // refused because only %f takes a precision. "%05.2f" fails at the 5, since there is no
        // width.
        if (verb == '%' && p == percent + 1) pieces.push_back({Verb::text, format.substr(p, 1), 0});
        else if (verb == 'f') pieces.push_back({Verb::fixed, {}, decimals < 0 ? 6 : decimals});
        else if (verb == 'v' && decimals < 0) pieces.push_back({Verb::value, {}, 0});
        else if (verb == 'd' && decimals < 0) pieces.push_back({Verb::integer, {}, 0});
        else return Error{"printf: unsupported verb \"" + std::string(spec) + "\""};
        i = p + 1;
    }
    return std::nullopt;
}

std::size_t verb_count(const std::vector<FormatPiece>& pieces) {
    return static_cast<std::size_t>(std::count_if(pieces.begin(), pieces.end(), [](const FormatPiece& piece) {
        return piece.verb != FormatPiece::Verb::text;
    }));
}

Result call_printf(std::span<const Value* const> arguments, const Command& command, Value& result, std::string& text) {
    using Verb = FormatPiece::Verb;
    const std::size_t start = text.size();
    std::size_t next = 1;  // the values follow the format
    for (const FormatPiece& piece : command.format) {
        if (piece.verb == Verb::text) {
            text += piece.text;
            continue;
        }
        // Values are taken in the order of the verbs.
        const Value& value = *arguments[next++];
        if (piece.verb == Verb::value) {
            append_text(text, value);
        } else if (const auto* integer = std::get_if<std::int64_t>(&value); piece.verb == Verb::integer && integer) {
            append_integer(text, *integer);
        } else if (const auto* d = std::get_if<double>(&value); piece.verb == Verb::fixed && d) {
            append_fixed(text, *d, piece.decimals);
        } else {
            const std::string_view wanted = piece.verb == Verb::integer ? "%d needs an integer" : "%f needs a float";
            return Error{std::string(wanted) + ", not " + std::string(kind_name(value))};
        }
    }
    // `result` views the bytes this call appended and stays valid only while `text` keeps its
    // storage.
    result = std::string_view(text).substr(start);
    return std::nullopt;
}

}  // namespace web::tmpl
