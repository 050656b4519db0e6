// The connection layer over loopback sockets: keep-alive, pipelining, 100-continue, the
// overload answer and the socket settings.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_server.hpp"
#include "web/http/date.hpp"

namespace {

using namespace std::chrono_literals;
using support::Client;
using support::hide_dates;

/// How many whole answers `bytes` hold: heads, and bodies by their Content-Length.
int whole_answers(const std::string& bytes) {
    // Walks answer by answer: a head ends at the first blank line, and its Content-Length (0 when
    // absent) gives the body size. Example: "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" has
    // head_end 34, so it counts once 34 + 4 + 2 = 40 bytes are present. An interim 100 Continue
    // counts with length 0.
    int answers = 0;
    for (std::size_t at = 0;;) {
        const std::size_t head_end = bytes.find("\r\n\r\n", at);
        if (head_end == std::string::npos) return answers;
        const std::string head = bytes.substr(at, head_end - at);
        const std::size_t length_at = head.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; stoul reads the digits and stops at the '\r'
        // that ends the line.
        const std::size_t length = length_at == std::string::npos ? 0 : std::stoul(head.substr(length_at + 16));
        // A body that has not fully arrived does not count yet.
        if (bytes.size() < head_end + 4 + length) return answers;
        at = head_end + 4 + length;
        ++answers;
    }
}

/// Reads until `count` whole answers have come (2 s at most for each byte).
std::string read_answers(Client& client, int count) {
    std::string got;
    // Reading one byte at a time never takes bytes of a later answer, so the next call starts
    // exactly at the next answer.
    while (whole_answers(got) < count) {
        const std::string byte = client.receive(1);
        // An empty read means a timeout or a closed connection; the shorter text then fails the
        // caller's comparison.
        if (byte.empty()) break;
        got += byte;
    }
    // Dates are masked, since they change every second.
    return hide_dates(got);
}

/// Whether the server closed the connection (it sends nothing more within a short wait).
bool closed_by_server(Client& client) {
    // Drains anything still sent within half a second; peer_closed then tells whether the server
    // ended the connection.
    client.receive(SIZE_MAX, 500ms);
    return client.peer_closed();
}

class Connection : public testing::Test {
protected:
    // Each test gets its own server with the echo handler.
    support::TestServer server{support::add_echo};
};

TEST_F(Connection, KeepsAliveAndServesInOrder) {
    Client client(server.port());
    for (const char* path : {"/1", "/2", "/3"}) {
        ASSERT_TRUE(client.send(std::string("GET ") + path + " HTTP/1.1\r\n\r\n"));
        EXPECT_EQ(read_answers(client, 1), echoed(std::string("GET ") + path + " []"));
    }
    // After three answers the connection must still be open.
    EXPECT_FALSE(closed_by_server(client));
}

TEST_F(Connection, AnswersPipelinedRequestsInOrder) {
    // 300 requests in one send check that many requests arriving together are each answered, in
    // order.
    for (int count : {2, 300}) {
        Client client(server.port());
        std::string requests, answers;
        for (int i = 0; i < count; ++i) {
            requests += "GET /" + std::to_string(i) + " HTTP/1.1\r\n\r\n";
            answers += echoed("GET /" + std::to_string(i) + " []");
        }
        ASSERT_TRUE(client.send(requests));
        EXPECT_EQ(read_answers(client, count), answers) << count;
    }
}

TEST_F(Connection, AsksForTheBodyWithContinue) {
    Client client(server.port());
    ASSERT_TRUE(client.send("PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n"));
    // Exactly 25 bytes, the size of the interim answer, so the receive returns without waiting for
    // a body nobody has sent yet.
    EXPECT_EQ(client.receive(25), "HTTP/1.1 100 Continue\r\n\r\n");  // before any body byte is sent
    ASSERT_TRUE(client.send("data"));
    EXPECT_EQ(read_answers(client, 1), echoed("PUT / [data]"));

    // A request without a body that still asks for 100-continue gets the interim answer before its
    // real one.
    ASSERT_TRUE(client.send("GET / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n"));
    EXPECT_EQ(read_answers(client, 2), "HTTP/1.1 100 Continue\r\n\r\n" + echoed("GET / []"));

    // A Content-Length the server refuses: it still sends 100 Continue first, then 413, and
    // closes.
    ASSERT_TRUE(client.send("PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4194305\r\n\r\n"));
    EXPECT_EQ(read_answers(client, 2), "HTTP/1.1 100 Continue\r\n\r\n" +
                                           failure_answer("413 Request Entity Too Large", "Request Entity Too Large"));
    EXPECT_TRUE(closed_by_server(client));
}

TEST_F(Connection, ClosesHttp10UnlessAskedToKeepAlive) {
    Client closing(server.port());
    ASSERT_TRUE(closing.send("GET / HTTP/1.0\r\n\r\n"));
    // HTTP/1.0 without keep-alive gets Connection: close, and the connection ends.
    EXPECT_EQ(read_answers(closing, 1), echoed("GET / []", "Connection: close\r\n"));
    EXPECT_TRUE(closed_by_server(closing));

    Client keeping(server.port());
    ASSERT_TRUE(keeping.send("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    // Asking for keep-alive keeps an HTTP/1.0 connection open for a second request, and the answer
    // says so.
    EXPECT_EQ(read_answers(keeping, 1), echoed("GET / []", "Connection: keep-alive\r\n"));
    ASSERT_TRUE(keeping.send("GET /again HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    EXPECT_EQ(read_answers(keeping, 1), echoed("GET /again []", "Connection: keep-alive\r\n"));
}

TEST_F(Connection, ClosesOnRequest) {
    Client client(server.port());
    ASSERT_TRUE(client.send("GET / HTTP/1.1\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(read_answers(client, 1), echoed("GET / []", "Connection: close\r\n"));
    EXPECT_TRUE(closed_by_server(client));
}

TEST_F(Connection, HeadGetsTheHeadOfGet) {
    Client client(server.port());
    // The HEAD and GET are sent together. If the HEAD answer carried its 10 body bytes, they would
    // land before the GET answer and the comparison would fail.
    ASSERT_TRUE(client.send("HEAD /x HTTP/1.1\r\n\r\nGET /y HTTP/1.1\r\n\r\n"));
    const std::string expected =
        "HTTP/1.1 200 OK\r\nDate: *\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 10\r\n\r\n" +
        echoed("GET /y []");
    // An HTTP date is 29 characters and hide_dates leaves one "*", so each of the two answers
    // arrives 28 bytes longer than expected.
    const std::size_t date_size_difference = 29 - 1;
    EXPECT_EQ(hide_dates(client.receive(expected.size() + 2 * date_size_difference)), expected);
}

TEST_F(Connection, DatesEveryAnswerWithTheCurrentSecond) {
    Client client(server.port());
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(client.send("GET / HTTP/1.1\r\n\r\n"));
    // Same sizing: the echoed answer plus 28 bytes for the real date.
    const std::string answer = client.receive(echoed("GET / []").size() + 29 - 1);
    const std::time_t after = std::time(nullptr);
    bool dated = false;
    // Accepts any date from one second before the request through the second after the answer.
    for (std::time_t t = before - 1; t <= after; ++t)
        dated = dated || answer.find("\r\nDate: " + std::string(web::http::as_text(web::http::format_http_date(t))) +
                                     "\r\n") != std::string::npos;
    EXPECT_TRUE(dated) << answer;
    // Answers carry no Server header.
    EXPECT_EQ(answer.find("Server:"), std::string::npos);
}

TEST_F(Connection, ClosesSilentlyOnClientsThatSayNothing) {
    // Empty input, or only line endings, then a half-close: the server must send nothing and
    // close.
    for (const char* said : {"", "\r\n\r\n\n"}) {
        Client client(server.port());
        ASSERT_TRUE(client.send(said));
        client.shut_down_sending();
        EXPECT_EQ(client.receive(SIZE_MAX, 2s), "") << said;
        EXPECT_TRUE(client.peer_closed());
    }
    // Afterwards the server still serves a fresh connection.
    EXPECT_EQ(hide_dates(support::exchange(server.port(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n")),
              echoed("GET / []", "Connection: close\r\n"));
}

TEST_F(Connection, ServesAgainAfterAPause) {
    Client client(server.port());
    ASSERT_TRUE(client.send("GET /1 HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(read_answers(client, 1), echoed("GET /1 []"));
    // A pause of 1.5 s between requests on one connection must not end it.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(client.send("GET /2 HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(read_answers(client, 1), echoed("GET /2 []"));
}

TEST(ConnectionLimit, RefusesPastTheLimitUntilAPlaceIsFree) {
    // Only two connections may be served at once.
    support::TestServer server(support::add_echo, {.concurrency = 2});
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 2; ++i) {  // idle connections keep their places
        held.push_back(std::make_unique<Client>(server.port()));
        ASSERT_TRUE(held.back()->send("GET / HTTP/1.1\r\n\r\n"));
        ASSERT_EQ(read_answers(*held.back(), 1), echoed("GET / []"));
    }
    // A third connection is answered with 503 and closed, without sending any request.
    Client refused(server.port());
    EXPECT_EQ(hide_dates(refused.receive(SIZE_MAX, 2s)),
              "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nDate: *\r\nContent-Type: text/plain\r\n"
              "Content-Length: 73\r\n\r\nThe connection cannot be served because Config.concurrency limit exceeded");
    EXPECT_TRUE(refused.peer_closed());

    // Destroying one held client frees a place once the server notices the close.
    held.pop_back();
    std::string answer;
    // Retries up to 50 times, 20 ms apart (about a second in all), until a new connection gets 200
    // OK.
    for (int attempt = 0; attempt < 50 && answer.find("200 OK") == std::string::npos; ++attempt) {
        std::this_thread::sleep_for(20ms);  // until the server has seen the close
        answer = support::exchange(server.port(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    }
    EXPECT_EQ(hide_dates(answer), echoed("GET / []", "Connection: close\r\n"));
}

}  // namespace
