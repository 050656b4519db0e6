#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace web::tmpl {

/// Readable bytes that must follow a template's source: `Output::append_text` may read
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
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - next_) < n) grow(n);
        return next_;
    }

    void commit(char* end) { next_ = end; }

    void append(std::string_view bytes) {
        if (bytes.empty()) return;  // memcpy wants pointers even for no bytes
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        next_ += bytes.size();
    }

    /// Appends a text of a template's source, which `text_overread` readable bytes follow:
    /// a short one is copied by one move of fixed size, which is cheaper than a call.
    void append_text(std::string_view text) {
        char* p = room(text.size() + text_overread);
        if (text.size() <= text_overread) std::memcpy(p, text.data(), text_overread);
        else std::memcpy(p, text.data(), text.size());
        next_ += text.size();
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
