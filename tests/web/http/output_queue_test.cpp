/*
 * Tests OutputQueue, which gathers one send from bytes appended to its own copied buffer and from
 * referenced bytes left where they are, in the order added. buffers() gives the list to send, and
 * full() and room() report how much more fits.
 */
#include "web/http/output_queue.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using web::http::OutputQueue;

std::string joined(std::span<const asio::const_buffer> buffers) {
    std::string bytes;
    for (const asio::const_buffer& buffer : buffers) bytes.append(static_cast<const char*>(buffer.data()), buffer.size());
    return bytes;
}

TEST(OutputQueue, SendsReferencedBytesWhereTheyLieBetweenTheCopies) {
    // Static, so the referenced bytes outlive the queue; the checks below show reference keeps a
    // pointer, not a copy.
    static const std::string constant = "embedded file";
    OutputQueue queue(64);
    queue.copied() += "head 1|";
    queue.reference(constant);
    queue.copied() += "head 2|";
    queue.reference(constant);
    const std::span<const asio::const_buffer> buffers = queue.buffers();
    // Two copied runs and two references alternate, giving four buffers.
    ASSERT_EQ(buffers.size(), 4u);
    EXPECT_EQ(buffers[1].data(), constant.data());  // not a copy
    EXPECT_EQ(buffers[3].data(), constant.data());
    EXPECT_EQ(joined(buffers), "head 1|embedded filehead 2|embedded file");
}

TEST(OutputQueue, IsFullWhenTheCopiesFillItOrTheReferencesRunOut) {
    OutputQueue queue(8);
    queue.copied() += "1234567";
    EXPECT_FALSE(queue.full());
    // With a capacity of 8, seven copied bytes leave room for one.
    EXPECT_EQ(queue.room(), 1u);
    queue.copied() += "8";
    EXPECT_TRUE(queue.full());
    queue.clear();
    EXPECT_TRUE(queue.empty());

    const std::string bytes = "x";
    int references = 0;
    // These one-byte references add nothing to the copied bytes, so the loop ends only when the
    // queue has no place for another reference.
    while (!queue.full()) {
        queue.reference(bytes);
        ++references;
    }
    EXPECT_EQ(joined(queue.buffers()), std::string(static_cast<std::size_t>(references), 'x'));
}

}  // namespace
