/*
 * Checks LogOutput, which sends each line to a sink and strips colour codes when colours are off.
 * With colours on, a failed write is reported as its reason on the output itself, and if that also
 * fails, the reason is reported on the fallback sink. Lines written concurrently must stay whole.
 * Also checks that descriptor_sink turns a descriptor into a sink returning 0 or an errno value.
 */
#include "web/request_log/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/slow_sink.hpp"

namespace {

using web::LogOutput;

/// A sink that keeps what it was given and answers each write with the next scripted
/// result (0 once the script is used up).
struct ScriptedSink {
    std::string written;
    std::deque<int> results;

    // The sink captures this, so the ScriptedSink must outlive any LogOutput given the sink. Bytes
    // are kept only for writes that return 0.
    LogOutput::Sink sink() {
        return [this](std::string_view bytes) {
            const int result = results.empty() ? 0 : results.front();
            if (!results.empty()) results.pop_front();
            if (result == 0) written += bytes;
            return result;
        };
    }
};

TEST(LogOutput, WritesLinesWithOrWithoutColours) {
    ScriptedSink out, fallback;
    LogOutput coloured(out.sink(), true, fallback.sink());
    coloured.write_line("\x1b[92m200\x1b[0m | x\n");
    EXPECT_EQ(out.written, "\x1b[92m200\x1b[0m | x\n");

    ScriptedSink plain_out;
    LogOutput plain(plain_out.sink(), false, fallback.sink());
    plain.write_line("\x1b[92m200\x1b[0m | \x1b[91mCannot GET /x\x1b[0m\n");
    EXPECT_EQ(plain_out.written, "200 | Cannot GET /x\n");
    EXPECT_EQ(fallback.written, "");
}

TEST(LogOutput, ReportsAFailedWriteOnTheOutputThenOnTheFallback) {
    {
        // After ENOSPC, the next write puts the reason on the same output, which now succeeds,
        // followed by "next\n". Nothing reaches the fallback.
        ScriptedSink out{.written = {}, .results = {ENOSPC}}, fallback;
        LogOutput output(out.sink(), true, fallback.sink());
        output.write_line("lost\n");
        output.write_line("next\n");
        EXPECT_EQ(out.written, "no space left on devicenext\n");  // the message has no newline
        EXPECT_EQ(fallback.written, "");
    }
    {
        // EBADF loses the line, and reporting it on the output fails again with EIO. The fallback
        // then gets a line naming that later reason.
        ScriptedSink out{.written = {}, .results = {EBADF, EIO}}, fallback;
        LogOutput output(out.sink(), true, fallback.sink());
        output.write_line("lost\n");
        output.write_line("next\n");
        EXPECT_EQ(out.written, "next\n");
        EXPECT_EQ(fallback.written, "Failed to write to log, input/output error\n");
    }
    {
        // Plain output takes every line as written, so a failure leaves no trace.
        ScriptedSink out{.written = {}, .results = {EBADF}}, fallback;
        LogOutput output(out.sink(), false, fallback.sink());
        output.write_line("lost\n");
        EXPECT_EQ(out.written, "");
        EXPECT_EQ(fallback.written, "");
    }
}

TEST(LogOutput, KeepsLinesWholeWhenWrittenAtOnce) {
    std::string written;
    const auto slow = support::slow_sink(written);
    // The same slow sink serves as output and fallback. Each 21-byte slice of the result must
    // equal one whole line from either writer.
    LogOutput output(slow, true, slow);
    constexpr int lines_per_writer = 200;
    const std::string a = "aaaaaaaaaaaaaaaaaaaa\n", b = "bbbbbbbbbbbbbbbbbbbb\n";
    {
        std::jthread first([&] {
            for (int i = 0; i < lines_per_writer; ++i) output.write_line(a);
        });
        std::jthread second([&] {
            for (int i = 0; i < lines_per_writer; ++i) output.write_line(b);
        });
    }
    ASSERT_EQ(written.size(), 2 * lines_per_writer * a.size());
    for (std::size_t at = 0; at < written.size(); at += a.size()) {
        const std::string line = written.substr(at, a.size());
        ASSERT_TRUE(line == a || line == b) << "at byte " << at << ": " << line;
    }
}

TEST(DescriptorSink, WritesEverythingOrReportsTheErrorNumber) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // A full write returns 0. The buffer starts zeroed, so the 9 bytes read form a terminated
    // string.
    EXPECT_EQ(web::descriptor_sink(pipe_ends[1])("one line\n"), 0);
    char buffer[32] = {};
    EXPECT_EQ(read(pipe_ends[0], buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "one line\n");
    close(pipe_ends[0]);
    close(pipe_ends[1]);

    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    // /dev/full makes the write fail with ENOSPC, and the invalid descriptor -1 gives EBADF.
    EXPECT_EQ(web::descriptor_sink(full)("x"), ENOSPC);
    close(full);
    EXPECT_EQ(web::descriptor_sink(-1)("x"), EBADF);
}

}  // namespace
