/*
 * Speaks the line-based wire protocol to a server instance: each request opens its own TCP
 * connection, sends one line and reads a header line followed by a body of the length the header
 * states. Controller parses the address once and runs each request through an Exchange, which
 * drives its own io_context one handler at a time and throws TimeoutError once its deadline
 * passes. ping and instance_version use a fixed ten-second limit and turn a refused connection
 * into a result, while support_info takes the caller's optional time-out and lets a refused
 * connection throw.
 */
#include "vku/instance/controller.hpp"

#include "wire.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <boost/date_time/posix_time/time_formatters.hpp>

#include <algorithm>
#include <chrono>
#include <optional>

namespace vku::instance {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Limit of ping and version requests.
constexpr std::chrono::seconds kFixedLimit{10};
// Longest time-out honoured for a report request.
constexpr std::chrono::hours kLongestLimit{24 * 365};

// Nothing listens at the address.
class ConnectionRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A parsed answer: ok and status from the header, and a body of exactly the header's length.
struct Answer {
    bool ok = false;
    int status = 0;
    std::string body;
};

// One request on its own connection, bounded by an optional deadline.
class Exchange {
public:
    // The deadline is fixed here, so one limit covers resolving, connecting, writing and reading
    // together; no limit means waiting without bound.
    Exchange(std::optional<Clock::duration> limit, std::string timeout_message)
        : deadline_(limit ? std::optional<Clock::time_point>(Clock::now() + *limit) : std::nullopt),
          timeout_message_(std::move(timeout_message))
    {
    }

    // Each step starts one asynchronous operation whose handler writes into locals captured by
    // reference, then wait runs the loop until that handler has set done.
    Answer run(const std::string& host, const std::string& port, std::string_view request)
    {
        const std::string where = host + ":" + port;
        boost::system::error_code ec;
        bool done = false;

        tcp::resolver::results_type endpoints;
        resolver_.async_resolve(host, port, [&](const boost::system::error_code& e, tcp::resolver::results_type r) {
            ec = e;
            endpoints = std::move(r);
            done = true;
        });
        wait(done);
        if (ec) {
            throw std::runtime_error("cannot resolve the instance address " + where + ": " + ec.message());
        }

        done = false;
        asio::async_connect(socket_, endpoints, [&](const boost::system::error_code& e, const tcp::endpoint&) {
            ec = e;
            done = true;
        });
        wait(done);
        // Only a refused connection gets its own type, which ping and instance_version catch.
        if (ec == asio::error::connection_refused) {
            throw ConnectionRefused("no instance listens at " + where + " (" + ec.message() + ")");
        }
        if (ec) {
            throw std::runtime_error("cannot connect to the instance at " + where + ": " + ec.message());
        }

        // The request goes out with a bare '\n' line end.
        const std::string line = std::string(request) + "\n";
        done = false;
        asio::async_write(socket_, asio::buffer(line), [&](const boost::system::error_code& e, std::size_t) {
            ec = e;
            done = true;
        });
        wait(done);
        if (ec) {
            throw std::runtime_error("cannot send the request to the instance: " + ec.message());
        }

        std::string received;
        std::size_t header_size = 0;
        done = false;
        // The header line may take at most kMaxHeaderLine bytes; body bytes that arrive with it
        // stay in received after the header.
        asio::async_read_until(socket_, asio::dynamic_buffer(received, qrv::wire::kMaxHeaderLine), '\n',
                               [&](const boost::system::error_code& e, std::size_t n) {
                                   ec = e;
                                   header_size = n;
                                   done = true;
                               });
        wait(done);
        // eof before '\n': nothing received means the instance closed without answering, anything
        // received means the header was cut.
        if (ec == asio::error::eof) {
            throw std::runtime_error(received.empty() ? "the instance closed the connection without answering"
                                                      : "the instance's answer is cut short");
        }
        // not_found means the buffer reached kMaxHeaderLine bytes without a '\n'.
        if (ec == asio::error::not_found) {
            throw std::runtime_error("the instance's answer is malformed");
        }
        if (ec) {
            throw std::runtime_error("cannot read the instance's answer: " + ec.message());
        }
        // header_size counts the '\n', so header_size - 1 leaves it out; a '\r' before it stays in
        // the header text.
        const auto header = qrv::wire::parse_header(std::string_view(received).substr(0, header_size - 1));
        // More bytes already read than the header's length means data beyond the body, which is
        // treated as malformed.
        if (!header || received.size() - header_size > header->length) {
            throw std::runtime_error("the instance's answer is malformed");
        }

        // The body starts with the bytes read along with the header; e.g. for length 10 with 4
        // bytes already in hand, it is resized to 10 and bytes 4 to 9 are read into place.
        Answer answer{header->ok, header->status, received.substr(header_size)};
        const std::size_t have = answer.body.size();
        answer.body.resize(header->length);
        if (have < header->length) {
            done = false;
            // async_read completes only once the whole remainder has arrived, so eof means the
            // body was shorter than announced.
            asio::async_read(socket_, asio::buffer(&answer.body[have], header->length - have),
                             [&](const boost::system::error_code& e, std::size_t) {
                                 ec = e;
                                 done = true;
                             });
            wait(done);
            if (ec == asio::error::eof) {
                throw std::runtime_error("the instance's answer is cut short");
            }
            if (ec) {
                throw std::runtime_error("cannot read the instance's answer: " + ec.message());
            }
        }
        return answer;
    }

private:
    // Runs the pending operation until it completes; throws TimeoutError once the deadline passes.
    void wait(const bool& done)
    {
        // An earlier wait may have left the io_context stopped after it ran out of work; restart
        // makes it runnable again.
        io_.restart();
        while (!done) {
            // Without a deadline run_one blocks; run_one_until returns 0 when the deadline passes
            // or no work is left.
            const std::size_t ran = deadline_ ? io_.run_one_until(*deadline_) : io_.run_one();
            // With no deadline, nothing ran means nothing is pending, so done could never become
            // true.
            if (ran == 0 && !done) {
                if (!deadline_) {
                    throw std::logic_error("a pending network operation was lost");
                }
                if (Clock::now() >= *deadline_) {
                    throw TimeoutError(timeout_message_);
                }
                // The deadline has not passed yet, so the loop restarts the context and keeps
                // waiting.
                io_.restart();
            }
        }
    }

    // Declared first so that it outlives the objects that use it.
    asio::io_context io_;
    // Both bind to io_, declared above them.
    tcp::resolver resolver_{io_};
    tcp::socket socket_{io_};
    std::optional<Clock::time_point> deadline_;
    std::string timeout_message_;
};

// E.g. "timed out after 10 seconds waiting for the instance to answer ping".
std::string fixed_limit_message(const char* request)
{
    return "timed out after " + std::to_string(kFixedLimit.count()) + " seconds waiting for the instance to answer "
           + request;
}

}  // namespace

Controller::Controller(std::string address, util::VersionNumber installed_version)
    : address_(std::move(address)), installed_version_(std::move(installed_version))
{
    std::string port;
    if (address_.find(':') == std::string::npos) {
        host_ = "127.0.0.1";
        port = address_;
    } else if (!address_.empty() && address_.front() == '[') {
        const auto close = address_.find("]:");
        if (close == std::string::npos) {
            throw std::invalid_argument("malformed instance address \"" + address_ + "\"");
        }
        host_ = address_.substr(1, close - 1);
        port = address_.substr(close + 2);
    } else {
        // An empty host, as in ":80", is rejected below.
        const auto colon = address_.rfind(':');
        host_ = address_.substr(0, colon);
        port = address_.substr(colon + 1);
    }
    // At most five digits keeps stoul from overflowing, and the 65535 bound rejects e.g. "70000";
    // the port is kept as text for the resolver.
    const bool port_is_number = !port.empty() && port.size() <= 5
                                && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })
                                && std::stoul(port) <= 65535;
    if (host_.empty() || !port_is_number) {
        throw std::invalid_argument("malformed instance address \"" + address_ + "\" (expected HOST:PORT or PORT)");
    }
    port_ = port;
}

Controller::~Controller() = default;

// A refused connection returns false with its reason; a time-out or any other failure throws, and
// so does an answer with ok false.
Controller::ping_result Controller::ping()
{
    Answer answer;
    try {
        answer = Exchange(kFixedLimit, fixed_limit_message("ping")).run(host_, port_, qrv::wire::kPing);
    } catch (const ConnectionRefused& e) {
        return ping_result(false, std::string(e.what()));
    }
    if (!answer.ok) {
        throw std::runtime_error("the instance rejected ping: " + answer.body);
    }
    return ping_result(true, boost::none);
}

Controller::support_info_result Controller::support_info(const timeout_type& timeout)
{
    std::optional<Clock::duration> limit;
    std::string message = "no time-out";
    // No time-out, or positive infinity, means no deadline.
    if (timeout && !timeout->is_pos_infinity()) {
        // Other special values, such as not_a_date_time or negative infinity, are not durations.
        if (timeout->is_special()) {
            throw std::invalid_argument("the time-out is not a duration");
        }
        message = "timed out after " + boost::posix_time::to_simple_string(*timeout)
                  + " waiting for the support report";
        // A zero or negative time-out fails at once, without contacting the instance.
        if (timeout->is_negative() || timeout->ticks() == 0) {
            throw TimeoutError(message);
        }
        // Converted to microseconds and cut to kLongestLimit; e.g. a ten-year time-out waits one
        // year.
        const std::chrono::microseconds wanted(timeout->total_microseconds());
        limit = std::chrono::duration_cast<Clock::duration>(
            std::min<std::chrono::microseconds>(wanted, kLongestLimit));
    }
    Answer answer = Exchange(limit, message).run(host_, port_, qrv::wire::kReport);
    if (!answer.ok) {
        throw std::runtime_error("the instance rejected the report request: " + answer.body);
    }
    // The instance's status is passed on whatever its value; only ok decides rejection.
    return support_info_result(answer.status, std::move(answer.body));
}

util::VersionNumber Controller::instance_version() const
{
    Answer answer;
    try {
        answer = Exchange(kFixedLimit, fixed_limit_message("the version request")).run(host_, port_, qrv::wire::kVersion);
    } catch (const ConnectionRefused&) {
        // With nothing listening, the installed version is returned instead.
        return installed_version_;
    }
    // Unlike the report, a version answer also needs status 0; a body that does not parse makes
    // VersionNumber::parse throw std::invalid_argument.
    if (!answer.ok || answer.status != 0) {
        throw std::runtime_error("the instance rejected the version request: " + answer.body);
    }
    return util::VersionNumber::parse(answer.body);
}

}  // namespace vku::instance
