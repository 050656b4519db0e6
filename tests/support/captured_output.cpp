/*
 * Redirects a descriptor into an anonymous memory file while the object lives, keeping a duplicate
 * of the original for the destructor to restore; text reads the file back.
 */
#include "tests/support/captured_output.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace support {

CapturedOutput::CapturedOutput(int descriptor)
    : descriptor_(descriptor), saved_(::dup(descriptor)), file_(::memfd_create("captured", MFD_CLOEXEC)) {
    std::fflush(nullptr);  // what stdio holds belongs before the capture
    if (saved_ < 0 || file_ < 0 || ::dup2(file_, descriptor_) < 0) throw std::runtime_error("cannot capture output");
}

CapturedOutput::~CapturedOutput() {
    std::fflush(nullptr);
    ::dup2(saved_, descriptor_);
    ::close(saved_);
    ::close(file_);
}

std::string CapturedOutput::text() const {
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
        // pread leaves the file position, which the redirected descriptor shares, where later
        // writes continue.
        const ssize_t got = ::pread(file_, buffer, sizeof buffer, offset);
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

}  // namespace support
