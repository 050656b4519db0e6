#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace web::tmpl {

/// Readable bytes that must follow a template's source: `Output::write_text` may read
/// that far past the end of a text.
inline constexpr std::size_t text_overread = 32;

/// The output of one render, written straight into the storage of the string it goes to:
/// the string is kept longer than what was written, and cut to it by `finish`.
class Output {
public:
    explicit Output(std::string& target) : target_(target), start_(target.size()) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    /// A cursor with room for `n` bytes; `commit` then tells where the writing ended.
    char* room(std::size_t n) { return room_at(next_, n); }

    /// `p`, a cursor of this output, with room for `n` bytes from there: the same place,
    /// moved if the string had to grow. A loop that keeps its cursor in a register writes
    /// faster than one that goes through `room` and `commit` each time.
    char* room_at(char* p, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p) < n) {
            next_ = p;
            grow(n);
            p = next_;
        }
        return p;
    }

    void commit(char* end) { next_ = end; }

    void append(std::string_view bytes) {
        if (bytes.empty()) return;  // memcpy wants pointers even for no bytes
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        next_ += bytes.size();
    }

    /// Writes a text of a template's source at `p`, which has room for it and for
    /// `text_overread` bytes more, and returns the end. `text_overread` readable bytes
    /// follow the text: a short one is copied by moves of fixed size, cheaper than a call;
    /// the shortest, as between the cells of a table ("</td><td>"), by one.
    static char* write_text(char* p, std::string_view text) {
        if (text.size() <= 16) [[likely]] std::memcpy(p, text.data(), 16);
        else if (text.size() <= text_overread) std::memcpy(p, text.data(), text_overread);
        else std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }

    /// Cuts the string to what was written.
    void finish() { target_.resize(written()); }

private:
    static constexpr std::size_t step = 2048;  ///< bytes the string grows by, at least

    std::size_t written() const { return next_ == nullptr ? start_ : static_cast<std::size_t>(next_ - target_.data()); }

    void grow(std::size_t n) {
        const std::size_t size = written();
        target_.resize(size + std::max(n, step));  // zero-filled, in steps
        next_ = target_.data() + size;
        end_ = target_.data() + target_.size();
    }

    std::string& target_;
    std::size_t start_;      ///< the string's size before the render
    char* next_ = nullptr;   ///< where the next byte goes; nullptr before the first
    char* end_ = nullptr;    ///< the end of the string's zero-filled room
};

}  // namespace web::tmpl
