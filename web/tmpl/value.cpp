#include "web/tmpl/value.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "web/tmpl/escape.hpp"
#include "web/tmpl/number_format.hpp"

namespace web::tmpl {
namespace {

/// Kind names in the order of the Value alternatives.
constexpr std::array<std::string_view, std::variant_size_v<Value>> kind_names = {
    "nothing", "integer", "float", "text", "row", "table"};

/// The room that `write_row` needs for `row`.
std::size_t row_room(Row row) { return 2 + row.size() * (shortest_room + 1); }

/// Writes `row`'s numbers in brackets with `separator` between them: "[0.1,0.2]".
char* write_row(char* p, Row row, char separator) {
    *p++ = '[';
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i != 0) *p++ = separator;
        p = write_shortest(p, row[i]);
    }
    *p++ = ']';
    return p;
}

void write_row(Output& out, Row row, char separator) { out.commit(write_row(out.room(row_room(row)), row, separator)); }

/// Writes the rows of `rows` the same way, in brackets, with `separator` between them. Room
/// is asked for row by row: the output grows with what is written, not with the worst case.
void write_rows(Output& out, Rows rows, char separator) {
    char* p = out.room(2);
    *p++ = '[';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        p = out.room_at(p, row_room(rows[i]) + 2);
        if (i != 0) *p++ = separator;
        p = write_row(p, rows[i], separator);
    }
    *p++ = ']';
    out.commit(p);
}

/// Writes with `write` straight into the storage of `out`.
template <typename Write>
void append_written(std::string& out, Write write) {
    Output output(out);
    write(output);
    output.finish();
}

Result not_json(double value) {
    std::string text;
    append_shortest(text, value);
    return Error{"json: unsupported value: " + text};
}

/// Fails for the first of `numbers` that JSON cannot hold. That all are finite, as they
/// nearly always are, is found with no branch per number: adding one to an exponent that
/// is all ones, and only to it, carries into the sign bit.
Result json_numbers(std::span<const double> numbers) {
    constexpr std::uint64_t exponent = 0x7ff0'0000'0000'0000;
    constexpr std::uint64_t exponent_one = std::uint64_t{1} << 52;
    std::uint64_t carries = 0;
    for (double d : numbers) carries |= (std::bit_cast<std::uint64_t>(d) & exponent) + exponent_one;
    if (carries >> 63 == 0) return std::nullopt;
    for (double d : numbers)
        if (!std::isfinite(d)) return not_json(d);
    return std::nullopt;
}

}  // namespace

std::string_view kind_name(const Value& value) { return kind_names[value.index()]; }

void append_text(std::string& out, const Value& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) append_integer(out, *integer);
    else if (const auto* d = std::get_if<double>(&value)) append_shortest(out, *d);
    else if (const auto* text = std::get_if<std::string_view>(&value)) out += *text;
    else if (const auto* row = std::get_if<Row>(&value)) append_written(out, [&](Output& o) { write_row(o, *row, ' '); });
    else if (const auto* rows = std::get_if<Rows>(&value)) append_written(out, [&](Output& o) { write_rows(o, *rows, ' '); });
}

Result append_json(std::string& out, const Value& value) {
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
        append_written(out, [&](Output& o) { write_row(o, *row, ','); });
    } else if (const auto* rows = std::get_if<Rows>(&value)) {
        if (Result failed = json_numbers(rows->numbers())) return failed;
        append_written(out, [&](Output& o) { write_rows(o, *rows, ','); });
    }
    return std::nullopt;
}

Result write_json(Output& out, Rows rows) {
    if (Result failed = json_numbers(rows.numbers())) return failed;
    write_rows(out, rows, ',');
    return std::nullopt;
}

}  // namespace web::tmpl
