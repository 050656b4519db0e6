#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "web/base/error.hpp"
#include "web/tmpl/output.hpp"

namespace web::tmpl {

/// One row of a table of numbers: a view of its values.
using Row = std::span<const double>;

/// A read-only view of a table whose rows hold the same number of doubles; it refers to
/// the caller's rows, which must outlive every render that uses it.
class Rows {
public:
    Rows() = default;

    /// A view of `rows` themselves: no row is copied.
    template <std::size_t N, std::size_t Extent>
    explicit Rows(std::span<const std::array<double, N>, Extent> rows)
        : first_(rows.empty() ? nullptr : rows.front().data()), size_(rows.size()), width_(N) {
        static_assert(sizeof(std::array<double, N>) == N * sizeof(double), "rows must lie back to back");
    }

    std::size_t size() const { return size_; }
    Row operator[](std::size_t i) const { return {first_ + i * width_, width_}; }

    /// Every number of the table, row after row.
    std::span<const double> numbers() const { return {first_, size_ * width_}; }

private:
    const double* first_ = nullptr;
    std::size_t size_ = 0;
    std::size_t width_ = 0;
};

/// A value that a template reads: nothing, an integer, a double, a text, a row or a table.
/// Texts, rows and tables are views: what they refer to must outlive the render.
using Value = std::variant<std::monostate, std::int64_t, double, std::string_view, Row, Rows>;

/// What kind of value it is, for error texts: "nothing", "integer", "float", "text", "row", "table".
std::string_view kind_name(const Value& value);

/// Appends the text form of `value`: nothing for nothing, numbers as `append_integer` and
/// `append_shortest` write them, rows and tables in brackets ("[0.1 0.2]", "[[0 0] [1 2]]").
void append_text(std::string& out, const Value& value);

/// Appends `value` as JSON text without any space ("[[0,0],[0.1,0.2]]"); nothing is
/// "null". Fails for NaN and infinities, which JSON cannot hold.
Result append_json(std::string& out, const Value& value);

/// Writes `rows` into `out` as `append_json` appends them, or fails with nothing written.
Result write_json(Output& out, Rows rows);

/// The data of one render: string keys bound to values, read by ".key" in a template.
class Binding {
public:
    /// Binds `key` to `value`, replacing an earlier value of that key.
    void set(std::string_view key, Value value) {
        for (auto& [k, v] : entries_)
            if (k == key) {
                v = value;
                return;
            }
        entries_.emplace_back(std::string(key), value);
    }

    /// The value bound to `key`, or nullptr.
    const Value* find(std::string_view key) const {
        for (const auto& [k, v] : entries_)
            if (k == key) return &v;
        return nullptr;
    }

private:
    std::vector<std::pair<std::string, Value>> entries_;
};

}  // namespace web::tmpl
