/*
 * Once every byte is consumed, both offsets return to zero, so later reads get the full room
 * without compact()'s copy.
 */
#include "web/http/read_buffer.hpp"

#include <cstring>

namespace web::http {

void ReadBuffer::consume(std::size_t count) {
    begin_ += count;
    if (begin_ == end_) clear();
}

void ReadBuffer::compact() {
    if (begin_ == 0) return;
    std::memmove(bytes_.get(), bytes_.get() + begin_, size());
    end_ -= begin_;
    begin_ = 0;
}

}  // namespace web::http
