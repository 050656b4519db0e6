#include "web/tmpl/value.hpp"

#include <array>
#include <cmath>

#include "web/tmpl/escape.hpp"
#include "web/tmpl/number_format.hpp"

namespace web::tmpl {
namespace {

/// Kind names in the order of the Value alternatives.
constexpr std::array<std::string_view, std::variant_size_v<Value>> kind_names = {
    "nothing", "integer", "float", "text", "row", "table"};

/// Appends `row`'s numbers with `separator` between them, each as `number` writes it.
template <typename Number>
void append_row(std::string& out, Row row, char separator, Number number) {
    out += '[';
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i != 0) out += separator;
        number(row[i]);
    }
    out += ']';
}

Result not_json(double value) {
    std::string text;
    append_shortest(text, value);
    return Error{"json: unsupported value: " + text};
}

/// Appends the rows of `rows` the same way, in brackets, with `separator` between them.
template <typename Number>
void append_rows(std::string& out, Rows rows, char separator, Number number) {
    out += '[';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != 0) out += separator;
        append_row(out, rows[i], separator, number);
    }
    out += ']';
}

/// Fails for the first number of `row` that JSON cannot hold.
Result json_numbers(Row row) {
    for (double d : row)
        if (!std::isfinite(d)) return not_json(d);
    return std::nullopt;
}

}  // namespace

std::string_view kind_name(const Value& value) { return kind_names[value.index()]; }

void append_text(std::string& out, const Value& value) {
    auto number = [&](double d) { append_shortest(out, d); };
    if (const auto* integer = std::get_if<std::int64_t>(&value)) append_integer(out, *integer);
    else if (const auto* d = std::get_if<double>(&value)) append_shortest(out, *d);
    else if (const auto* text = std::get_if<std::string_view>(&value)) out += *text;
    else if (const auto* row = std::get_if<Row>(&value)) append_row(out, *row, ' ', number);
    else if (const auto* rows = std::get_if<Rows>(&value)) append_rows(out, *rows, ' ', number);
}

Result append_json(std::string& out, const Value& value) {
    auto number = [&](double d) { append_shortest(out, d); };
    if (std::holds_alternative<std::monostate>(value)) {
        out += "null";
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        append_integer(out, *integer);
    } else if (const auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d)) return not_json(*d);
        append_shortest(out, *d);
    } else if (const auto* text = std::get_if<std::string_view>(&value)) {
        append_json_string(out, *text);
    } else if (const auto* row = std::get_if<Row>(&value)) {
        if (Result failed = json_numbers(*row)) return failed;
        append_row(out, *row, ',', number);
    } else if (const auto* rows = std::get_if<Rows>(&value)) {
        for (std::size_t i = 0; i < rows->size(); ++i)
            if (Result failed = json_numbers((*rows)[i])) return failed;
        append_rows(out, *rows, ',', number);
    }
    return std::nullopt;
}

}  // namespace web::tmpl
