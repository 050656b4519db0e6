/*
 * Builds one gather write from copied bytes interleaved with referenced views: each reference
 * records how many copied bytes came before it, and buffers() slices the copied string at those
 * offsets.
 */
#include "web/http/output_queue.hpp"

namespace web::http {

void OutputQueue::reference(std::string_view bytes) { referenced_[references_++] = {copied_.size(), bytes}; }

std::span<const asio::const_buffer> OutputQueue::buffers() {
    std::size_t count = 0;
    std::size_t copied_sent = 0;
    const auto add_copied_up_to = [&](std::size_t offset) {
        // Empty slices are skipped, so references queued back to back get no buffer between them.
        if (offset > copied_sent) gather_[count++] = asio::buffer(copied_.data() + copied_sent, offset - copied_sent);
        copied_sent = offset;
    };
    for (std::size_t i = 0; i < references_; ++i) {
        add_copied_up_to(referenced_[i].offset);
        if (!referenced_[i].bytes.empty()) gather_[count++] = asio::buffer(referenced_[i].bytes);
    }
    add_copied_up_to(copied_.size());
    return {gather_.data(), count};
}

void OutputQueue::clear() {
    copied_.clear();
    references_ = 0;
}

}  // namespace web::http
