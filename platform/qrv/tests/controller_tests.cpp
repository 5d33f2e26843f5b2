/*
 * Tests Controller against ScriptedServer, a loopback server that replays fixed answer bytes. The
 * tests check the address forms, how each answer becomes a result or an exception with a set
 * message, and the request line sent. They also cover the fallback to an installed version and the
 * handling of time-outs. closed_address supplies an address with no listener for the
 * stopped-instance cases.
 */
#include "vku/instance/controller.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/optional/optional_io.hpp>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::posix_time::time_duration;
using vku::instance::Controller;
using vku::instance::TimeoutError;
using Clock = std::chrono::steady_clock;

// A loopback server on its own thread that answers every connection with the same bytes,
// after an optional delay, and records the request lines it received.
class ScriptedServer {
public:
    explicit ScriptedServer(std::string answer, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : answer_(std::move(answer)), delay_(delay)
    {
        // The first accept is queued before the thread starts, so io_.run() has work and does not
        // return at once.
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }

    ~ScriptedServer()
    {
        // Stopping the context ends run() on the server thread, so join returns even while
        // connections are still open or waiting on their delay.
        io_.stop();
        thread_.join();
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

    std::vector<std::string> requests() const
    {
        // Handlers append from the server thread, so the list is copied under the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io), timer(io) {}
        tcp::socket socket;
        asio::steady_timer timer;
        std::string request;
    };

    void accept()
    {
        // Each connection lives in a shared_ptr that every handler captures, which keeps the
        // socket, timer and request buffer alive until the last handler has run.
        auto connection = std::make_shared<Connection>(io_);
        acceptor_.async_accept(connection->socket, [this, connection](const boost::system::error_code& ec) {
            // On an error the chain ends and no further connections are accepted.
            if (ec) {
                return;
            }
            // The accept is re-armed before this connection is served, so each Controller call in
            // a test gets its own connection.
            accept();
            asio::async_read_until(connection->socket, asio::dynamic_buffer(connection->request), '\n',
                                   [this, connection](const boost::system::error_code&, std::size_t size) {
                                       {
                                           std::lock_guard<std::mutex> lock(mutex_);
                                           // Records the line with its line feed. The read error
                                           // is ignored, so the answer is sent even when reading
                                           // failed.
                                           requests_.push_back(connection->request.substr(0, size));
                                       }
                                       // A zero delay still goes through the timer, so every
                                       // answer is written from the timer handler.
                                       connection->timer.expires_after(delay_);
                                       connection->timer.async_wait([this, connection](const boost::system::error_code&) {
                                           asio::async_write(connection->socket, asio::buffer(answer_),
                                                             [connection](const boost::system::error_code&, std::size_t) {
                                                                 boost::system::error_code ignored;
                                                                 // Shutting down both ways after the write lets the
                                                                 // client see the end of the answer as end of stream.
                                                                 connection->socket.shutdown(tcp::socket::shutdown_both,
                                                                                             ignored);
                                                             });
                                       });
                                   });
        });
    }

    asio::io_context io_;
    // Declared after io_ so it is built on a live context. Port 0 lets the system choose a free
    // port, which address() reports.
    tcp::acceptor acceptor_{io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::string answer_;
    std::chrono::milliseconds delay_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// An address on which nothing listens: a port that was free a moment ago.
std::string closed_address()
{
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
}

TEST(ControllerAddress, AcceptsHostAndPortForms)
{
    // A bare port, host and port, and a bracketed IPv6 host are accepted, with ports up to 65535.
    for (const char* address : {"7411", "127.0.0.1:7411", "localhost:1", "[::1]:65535"}) {
        EXPECT_NO_THROW(Controller{address}) << address;
    }
    // Refused: an empty host or port, a port over 65535 or containing a letter, IPv6 without a
    // port or colon, and a negative or six-digit bare port.
    for (const char* address : {"", "host:", ":7411", "host:65536", "host:74a1", "[::1]", "[::1]7411", "-1", "123456"}) {
        EXPECT_THROW(Controller{address}, std::invalid_argument) << address;
    }
}

TEST(ControllerReport, ReadsWhatTheInstanceAnswers)
{
    struct Case {
        const char* answer;
        int status;
        const char* text;
    };
    // The body is read by its announced length, not by line, so "OK 0 13" keeps the inner line
    // feed. A negative status and an empty body pass through unchanged.
    const Case cases[] = {
        {"OK 0 6\nreport", 0, "report"},
        {"OK 7 6\n busy ", 7, " busy "},
        {"OK -3 0\n", -3, ""},
        {"OK 0 13\nline 1\nline 2", 0, "line 1\nline 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedServer server(c.answer);
        Controller controller(server.address());
        const auto result = controller.support_info(boost::none);
        EXPECT_EQ(boost::get<0>(result), c.status);
        EXPECT_EQ(boost::get<1>(result), c.text);
        EXPECT_EQ(server.requests(), std::vector<std::string>{"REPORT\n"});
    }
}

TEST(ControllerReport, BadAnswersThrowWithTheirReason)
{
    struct Case {
        std::string answer;
        const char* message;
    };
    // A body shorter than announced, or a header with no line feed before the close, counts as cut
    // short. An unknown header, a non-numeric status, a huge length, or 200 bytes with no line
    // feed counts as malformed.
    const Case cases[] = {
        {"", "the instance closed the connection without answering"},
        {"ERROR 15\nunknown request", "the instance rejected the report request: unknown request"},
        {"OK 0 10\nshort", "the instance's answer is cut short"},
        {"garbage\n", "the instance's answer is malformed"},
        {"OK zero 1\nx", "the instance's answer is malformed"},
        {"OK 0 99999999999\n", "the instance's answer is malformed"},
        {"OK 0 5", "the instance's answer is cut short"},
        {std::string(200, 'x'), "the instance's answer is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 40));
        ScriptedServer server(c.answer);
        Controller controller(server.address());
        try {
            controller.support_info(boost::none);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ControllerPing, TellsRunningFromStopped)
{
    ScriptedServer server("OK 0 0\n");
    Controller running(server.address());
    EXPECT_TRUE(boost::get<0>(running.ping()));
    EXPECT_EQ(server.requests(), std::vector<std::string>{"PING\n"});

    // Nothing listens at closed_address(), so ping reports false with a message naming the address
    // instead of throwing.
    Controller stopped(closed_address());
    const auto result = stopped.ping();
    EXPECT_FALSE(boost::get<0>(result));
    ASSERT_TRUE(boost::get<1>(result));
    EXPECT_NE(boost::get<1>(result)->find("no instance listens at " + stopped.address()), std::string::npos);

    // An ERROR answer is not taken as a stopped instance: ping throws.
    ScriptedServer refusing("ERROR 3\nbad");
    Controller rejected(refusing.address());
    EXPECT_THROW(rejected.ping(), std::runtime_error);
}

TEST(ControllerVersion, AsksTheInstanceOrFallsBackToTheInstalledVersion)
{
    const auto installed = vku::util::VersionNumber::parse("9.8.7");
    ScriptedServer server("OK 0 7\n1.2.3.4");
    EXPECT_EQ(Controller(server.address(), installed).instance_version().string(), "1.2.3.4");
    EXPECT_EQ(server.requests(), std::vector<std::string>{"VERSION\n"});

    // With no instance listening, the installed version is returned.
    EXPECT_EQ(Controller(closed_address(), installed).instance_version().string(), "9.8.7");

    // "four!" fails VersionNumber::parse with invalid_argument, while a nonzero status gives
    // runtime_error instead.
    ScriptedServer malformed("OK 0 5\nfour!");
    EXPECT_THROW(Controller(malformed.address()).instance_version(), std::invalid_argument);
    ScriptedServer failed("OK 1 4\ngone");
    EXPECT_THROW(Controller(failed.address()).instance_version(), std::runtime_error);
}

TEST(ControllerTimeout, DropsTheRequestWhenTheTimeoutPasses)
{
    // The server waits 3 s but the time-out is 200 ms; the last time_duration field counts
    // microseconds, as the expected message shows. An elapsed time between 190 ms and 2.5 s shows
    // the call gave up without waiting for the answer.
    ScriptedServer slow("OK 0 4\nlate", std::chrono::milliseconds(3000));
    Controller controller(slow.address());
    const auto start = Clock::now();
    try {
        controller.support_info(time_duration(0, 0, 0, 200000));
        ADD_FAILURE() << "no time-out";
    } catch (const TimeoutError& e) {
        EXPECT_STREQ(e.what(), "timed out after 00:00:00.200000 waiting for the support report");
    }
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(190));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

TEST(ControllerTimeout, ZeroOrNegativeTimeoutHasPassedAlready)
{
    ScriptedServer server("OK 0 6\nreport");
    Controller controller(server.address());
    // Zero and minus thirty minutes both throw TimeoutError before any request line reaches the
    // server, as the empty request list confirms.
    for (const time_duration timeout : {time_duration(0, 0, 0), -time_duration(0, 30, 0)}) {
        EXPECT_THROW(controller.support_info(timeout), TimeoutError) << timeout;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(ControllerTimeout, LongTimeoutsWaitForTheAnswer)
{
    ScriptedServer server("OK 0 6\nreport", std::chrono::milliseconds(100));
    Controller controller(server.address());
    // The longest time-out the option can give, and one of a few seconds.
    for (const time_duration timeout : {time_duration(2147483647, 65535, 65535, 999999), time_duration(0, 0, 5)}) {
        EXPECT_EQ(boost::get<1>(controller.support_info(timeout)), "report") << timeout;
    }
    EXPECT_EQ(boost::get<1>(controller.support_info(time_duration(boost::posix_time::pos_infin))), "report");
}

}  // namespace
