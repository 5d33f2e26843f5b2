/*
 * Runs the instance program as a separate process and tests it over loopback TCP. The tests cover
 * the answer to each raw request line, closing of idle connections after ten seconds, and refusal
 * of bad options with exit code 2. Outside Windows, they also cover a clean exit when SIGTERM
 * arrives just after the port file is written.
 */
#include "process.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <csignal>
#endif

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Sends raw bytes to the instance, optionally ends the sending side, and returns all it
// answers until it closes the connection.
std::string exchange(unsigned short port, const std::string& request, bool end_sending)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    asio::write(socket, asio::buffer(request));
    if (end_sending) {
        // Without a line end, the instance only learns that the request is over when the sending
        // side is shut.
        socket.shutdown(tcp::socket::shutdown_send);
    }
    std::string answer;
    boost::system::error_code ec;
    // Reads until the instance closes. An eof error shows the instance ended the connection
    // itself, and the answer holds every byte it sent.
    asio::read(socket, asio::dynamic_buffer(answer), ec);
    EXPECT_EQ(ec, asio::error::eof);
    return answer;
}

class QrvInstance : public testing::Test {
protected:
    qrv::test::InstanceProcess instance{QRV_INSTANCE_PROGRAM, {"--report", "the report", "--version", "4.7.1.2"}};
};

TEST_F(QrvInstance, AnswersEveryRequestAndRejectsWhatItCannotParse)
{
    struct Case {
        std::string request;
        bool end_sending;
        std::string answer;
    };
    // A trailing carriage return is accepted. Lower case, extra words, an empty line or arbitrary
    // bytes are unknown requests, and 300 bytes exceed the line limit. A line cut off by shutting
    // the sending side gets its own error, and sending nothing gives no answer at all.
    const Case cases[] = {
        {"PING\n", false, "OK 0 0\n"},
        {"PING\r\n", false, "OK 0 0\n"},
        {"VERSION\n", false, "OK 0 7\n4.7.1.2"},
        {"REPORT\n", false, "OK 0 10\nthe report"},
        {"ping\n", false, "ERROR 15\nunknown request"},
        {"PING now\n", false, "ERROR 15\nunknown request"},
        {"\n", false, "ERROR 15\nunknown request"},
        {std::string("\0\xFF\x80\n", 4), false, "ERROR 15\nunknown request"},
        {std::string(300, 'P') + "\n", false, "ERROR 21\nrequest line too long"},
        {"PING", true, "ERROR 28\nrequest line has no line end"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 20));
        EXPECT_EQ(exchange(instance.port(), c.request, c.end_sending), c.answer);
    }
    EXPECT_EQ(exchange(instance.port(), "PING\n", false), "OK 0 0\n") << "the instance still runs";
}

TEST_F(QrvInstance, ClosesConnectionsWithoutAWholeRequestLineAfterTenSeconds)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    constexpr milliseconds kIdleLimit{10000};
    struct Client {
        std::string sent;
        tcp::socket socket;
        std::string answer{};
        boost::system::error_code ec{};
        milliseconds closed_after{};
    };
    asio::io_context io;
    // One client sends nothing and one sends PING with no line feed; neither may get an answer.
    Client clients[] = {{"", tcp::socket(io)}, {"PING", tcp::socket(io)}};
    // Both close times are measured from this one start, taken before either client connects.
    const auto start = Clock::now();
    for (auto& client : clients) {
        client.socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), instance.port()));
        asio::write(client.socket, asio::buffer(client.sent));
        // Reads until the instance closes the connection; the client itself never does.
        asio::async_read(client.socket, asio::dynamic_buffer(client.answer),
                         [&client, start](const boost::system::error_code& ec, std::size_t) {
                             client.ec = ec;
                             client.closed_after = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
                         });
    }
    // Runs five seconds past the limit so both closes can arrive, while a hang still ends the
    // test.
    io.run_for(kIdleLimit + std::chrono::seconds(5));

    for (const auto& client : clients) {
        SCOPED_TRACE("sent \"" + client.sent + "\"");
        EXPECT_EQ(client.ec, asio::error::eof);
        EXPECT_EQ(client.answer, "");
        // Timers of the two processes may differ by a few milliseconds.
        EXPECT_GT(client.closed_after.count(), (kIdleLimit - milliseconds(100)).count());
        EXPECT_LT(client.closed_after.count(), (kIdleLimit + milliseconds(3000)).count());
    }
    EXPECT_EQ(exchange(instance.port(), "PING\n", false), "OK 0 0\n") << "the instance still runs";
}

TEST(QrvInstanceOptions, RefusesBadOptions)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each value is checked: a word where a number goes, a negative delay, a port over 65535, an
    // unknown --drop target, --report with no value, and an unknown option.
    const Case cases[] = {
        {{"--status", "busy"}, "qrv-instance: --status needs a number, not \"busy\"\n"},
        {{"--delay", "-5"}, "qrv-instance: --delay needs a number, not \"-5\"\n"},
        {{"--port", "70000"}, "qrv-instance: --port needs a number, not \"70000\"\n"},
        {{"--drop", "everything"}, "qrv-instance: --drop takes ping, report or version, not \"everything\"\n"},
        {{"--report"}, "qrv-instance: unknown option or missing value: --report\n"},
        {{"--colour", "red"}, "qrv-instance: unknown option: --colour\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = qrv::test::run_process(QRV_INSTANCE_PROGRAM, c.args);
        EXPECT_EQ(result.exit_code, 2);
        // Only the first line of the error output is compared.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), c.message);
        EXPECT_EQ(result.out, "");
    }
}

#ifndef _WIN32
// The instance handles SIGTERM from before it tells its port: stopped the moment its port
// file holds a line, it exits 0 every time rather than being killed by the signal.
TEST(QrvInstanceStop, ExitsCleanlyWhenStoppedAsSoonAsItTellsItsPort)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kStarts = 40;
    // One deadline for all 40 starts bounds the whole test.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // A new folder for each start, so a port file left by an earlier start cannot be read.
        const qrv::test::TempFolder folder;
        const auto port_file = folder.path() / "port";
        qrv::test::BackgroundProcess instance(QRV_INSTANCE_PROGRAM,
                                              {"--port", "0", "--port-file", port_file.string(), "--lifetime", "60"});
        // Polled without a pause, so the signal follows the port file as closely as it can.
        std::string text;
        while (text.empty() || text.back() != '\n') {
            ASSERT_LT(Clock::now(), deadline) << "no port file";
            // Reopened on each pass to see what has been written since, and read whole in binary
            // so the check sees the exact last byte.
            std::ifstream file(port_file, std::ios::binary);
            std::ostringstream read;
            read << file.rdbuf();
            text = read.str();
        }
        instance.send_signal(SIGTERM);
        // Expects exit code 0 within 10 s, and shows the error output when it differs.
        ASSERT_EQ(instance.wait(std::chrono::seconds(10)), 0) << instance.error_output();
    }
}
#endif

}  // namespace
