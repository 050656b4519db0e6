#pragma once

#include <string>

namespace support {

/// Catches what the process writes to a descriptor (standard output or error) while it
/// lives, in a memory file: not a terminal, and it never fills up.
class CapturedOutput {
public:
    explicit CapturedOutput(int descriptor);
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    /// Puts the descriptor back as it was.
    ~CapturedOutput();

    /// Everything written so far.
    std::string text() const;

private:
    int descriptor_;
    int saved_;
    int file_;
};

}  // namespace support
