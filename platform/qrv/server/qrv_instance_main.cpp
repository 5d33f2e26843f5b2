// qrv-instance: a stand-in server instance for the qrv tool. It listens on a loopback
// port and answers the requests of the wire protocol with the behaviour its options set.

#include "command_line.hpp"
#include "wire.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Printed to standard output by --help and to standard error after each usage error; the defaults
// it names match the initialisers in Behaviour.
const char* const kUsage =
    "usage: qrv-instance [--port N] [--port-file FILE] [--report TEXT] [--status N]\n"
    "                    [--delay MS] [--version TEXT] [--drop ping|report|version]...\n"
    "                    [--lifetime SECONDS]\n"
    "  --port N          loopback port to listen on; 0 (the default) picks a free one\n"
    "  --port-file FILE  write the port and a line feed to FILE once listening\n"
    "  --report TEXT     text of the support report (default \"QRV support report\")\n"
    "  --status N        status sent with the report (default 0)\n"
    "  --delay MS        wait this many milliseconds before answering a report request\n"
    "  --version TEXT    version text answered to a version request (default 4.7.0.0)\n"
    "  --drop REQUEST    close the connection of this request without answering\n"
    "  --lifetime S      exit after S seconds (default 0: run until stopped)\n";

// A connection that has not sent its whole request line by then is closed, so that idle
// clients cannot hold the descriptors that others need.
constexpr std::chrono::seconds kIdleLimit{10};
// Pause before accepting again after accept failed for want of resources.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

// The parsed options; run, Server and every Session read them by reference, so they must outlive
// io.run(), which the temporary passed from main does.
struct Behaviour {
    // 0 lets the system pick a free port; Server::port reports the one chosen.
    unsigned short port = 0;
    std::string port_file;
    std::string report = "QRV support report";
    int status = 0;
    std::chrono::milliseconds delay{0};
    std::string version = "4.7.0.0";
    // Request names whose connection is closed without an answer; parse_options admits only ping,
    // report and version.
    std::set<std::string> dropped;
    // 0 means no limit: run sets the lifetime timer only for a positive count.
    std::chrono::seconds lifetime{0};
};

// Errors in the command line; main prints them with the usage text and returns 2, while any other
// failure returns 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Converts the whole text to Number; e.g. "12" gives 12, while "12x", "" or "70000" for unsigned
// short throw UsageError naming the option.
template <class Number>
Number number_option(const std::string& name, const std::string& text)
{
    Number number{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars reports out-of-range values through ec, and a partial parse leaves end short of
    // the text's end, so both throw.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw UsageError(name + " needs a number, not \"" + text + "\"");
    }
    return number;
}

// Every option but --help takes the next argument as its value; a repeated option overwrites the
// earlier value, except --drop, whose values accumulate.
Behaviour parse_options(const std::vector<std::string>& args)
{
    Behaviour behaviour;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help") {
            std::cout << kUsage;
            // --help counts only where an option name is expected; e.g. in "--report --help" it is
            // taken as the report text.
            std::exit(0);
        }
        // The last argument has nothing after it, so a known option missing its value and an
        // unknown name get one message.
        if (i + 1 == args.size()) {
            throw UsageError("unknown option or missing value: " + name);
        }
        const std::string& value = args[++i];
        if (name == "--port") {
            behaviour.port = number_option<unsigned short>(name, value);
        } else if (name == "--port-file") {
            behaviour.port_file = value;
        } else if (name == "--report") {
            behaviour.report = value;
        } else if (name == "--status") {
            behaviour.status = number_option<int>(name, value);
        } else if (name == "--delay") {
            // The value must be unsigned, so "-5" is a usage error.
            behaviour.delay = std::chrono::milliseconds(number_option<unsigned>(name, value));
        } else if (name == "--version") {
            behaviour.version = value;
        } else if (name == "--drop") {
            if (value != "ping" && value != "report" && value != "version") {
                throw UsageError("--drop takes ping, report or version, not \"" + value + "\"");
            }
            behaviour.dropped.insert(value);
        } else if (name == "--lifetime") {
            behaviour.lifetime = std::chrono::seconds(number_option<unsigned>(name, value));
        } else {
            throw UsageError("unknown option: " + name);
        }
    }
    return behaviour;
}

// One connection: read one request line (closed unanswered after kIdleLimit without one),
// answer it (or drop it), close.
class Session : public std::enable_shared_from_this<Session> {
public:
    // The timer shares the socket's executor, so both complete on the same io_context.
    Session(tcp::socket socket, const Behaviour& behaviour)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), behaviour_(behaviour)
    {
    }

    // Both handlers hold shared_from_this, which keeps the Session alive after Server drops its
    // pointer; it must therefore be owned by a shared_ptr, as make_shared in Server::accept does.
    void start()
    {
        timer_.expires_after(kIdleLimit);
        timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            // The read may have completed in the same turn as the expiry.
            if (!ec && !self->request_read_) {
                self->close();
            }
        });
        // The buffer stops growing at kMaxRequestLine bytes; a longer line without '\n' completes
        // with not_found.
        asio::async_read_until(socket_, asio::dynamic_buffer(request_, qrv::wire::kMaxRequestLine), '\n',
                               [self = shared_from_this()](const boost::system::error_code& ec, std::size_t size) {
                                   self->on_request(ec, size);
                               });
    }

private:
    void on_request(const boost::system::error_code& ec, std::size_t size)
    {
        // Set before the cancel so that a timer handler already queued with success sees the read
        // finished and leaves the socket open.
        request_read_ = true;
        timer_.cancel();
        if (ec == asio::error::not_found) {
            return send(qrv::wire::format_answer(false, 0, "request line too long"));
        }
        // The client ended after sending some bytes but no '\n', so it gets an error answer; eof
        // with nothing read falls through to close.
        if (ec == asio::error::eof && !request_.empty()) {
            return send(qrv::wire::format_answer(false, 0, "request line has no line end"));
        }
        if (ec) {
            return close();
        }
        // size counts up to and including the '\n', so size - 1 drops it; any bytes read past the
        // line stay in request_ unused.
        std::string line = request_.substr(0, size - 1);
        // A "\r\n" line end is accepted as well.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line == qrv::wire::kPing) {
            answer("ping", qrv::wire::format_answer(true, 0, ""));
        } else if (line == qrv::wire::kVersion) {
            answer("version", qrv::wire::format_answer(true, 0, behaviour_.version));
        } else if (line == qrv::wire::kReport) {
            answer("report", qrv::wire::format_answer(true, behaviour_.status, behaviour_.report));
        } else {
            send(qrv::wire::format_answer(false, 0, "unknown request"));
        }
    }

    // request is the name matched against --drop; only the report answer can be delayed.
    void answer(const std::string& request, std::string text)
    {
        if (behaviour_.dropped.count(request) != 0) {
            // A dropped request still goes through finish, so the client sees an orderly close
            // with no answer bytes.
            return finish();
        }
        if (request != "report" || behaviour_.delay.count() == 0) {
            return send(std::move(text));
        }
        timer_.expires_after(behaviour_.delay);
        // The text moves into the handler so it lives through the wait; only a normal expiry sends
        // it.
        timer_.async_wait([self = shared_from_this(), text = std::move(text)](const boost::system::error_code& ec) {
            if (!ec) {
                self->send(text);
            }
        });
    }

    void send(std::string text)
    {
        // Kept in a member because async_write needs the buffer alive until the write completes.
        answer_ = std::move(text);
        // The write's error is ignored; finish runs either way.
        asio::async_write(socket_, asio::buffer(answer_),
                          [self = shared_from_this()](const boost::system::error_code&, std::size_t) { self->finish(); });
    }

    // Ends the sending side, then reads and discards until the client closes (at most two
    // seconds), so that unread request bytes cannot turn the close into a reset that
    // destroys the answer in flight.
    void finish()
    {
        boost::system::error_code ignored;
        // Shutting down only the sending side marks the end of the answer while the client's
        // remaining bytes can still be read.
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        // Reuses timer_, replacing its earlier wait; the two-second bound keeps a client that
        // never closes from holding the session.
        timer_.expires_after(std::chrono::seconds(2));
        timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec) {
                self->close();
            }
        });
        drain();
    }

    // Loops until a read fails, either on the client's close or when the timer closes the socket;
    // the first failure cancels the timer and closes, errors ignored.
    void drain()
    {
        socket_.async_read_some(asio::buffer(discard_),
                                [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                                    if (ec) {
                                        self->timer_.cancel();
                                        self->close();
                                    } else {
                                        self->drain();
                                    }
                                });
    }

    // Errors are ignored; closing also aborts operations pending on the socket, whose handlers
    // then run with an error.
    void close()
    {
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

    tcp::socket socket_;
    // The idle limit, then the report's delay, then the end of the drain.
    asio::steady_timer timer_;
    // Refers to run's Behaviour, which outlives io.run() and so every session.
    const Behaviour& behaviour_;
    bool request_read_ = false;
    std::string request_;
    std::string answer_;
    // Scratch space for drain; what is read into it is never looked at.
    char discard_[512];
};

// Accept failed for want of descriptors, buffers or memory. The connection stays in the
// listen queue, so accepting again at once would only fail again.
bool lacks_resources(const boost::system::error_code& ec)
{
    // Covers both the per-process descriptor limit (no_descriptors) and the system-wide one.
    return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory
           || ec == boost::system::errc::too_many_files_open_in_system;
}

class Server {
public:
    Server(asio::io_context& io, const Behaviour& behaviour)
        : acceptor_(io, tcp::endpoint(asio::ip::address_v4::loopback(), behaviour.port)),
          retry_timer_(io),
          behaviour_(behaviour)
    {
    }

    // After binding to port 0 this is the port the system chose.
    unsigned short port() const { return acceptor_.local_endpoint().port(); }

    void accept()
    {
        // The handler captures this, so the Server must outlive io.run(), as it does in run.
        acceptor_.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
            if (!ec) {
                // On success the new session starts and the code goes on to accept the next
                // connection.
                std::make_shared<Session>(std::move(socket), behaviour_)->start();
            }
            // An aborted accept queues no further accept.
            if (ec == asio::error::operation_aborted) {
                return;
            }
            if (lacks_resources(ec)) {
                return accept_later();
            }
            // Any other failure is followed by the next accept at once.
            accept();
        });
    }

private:
    // Accepts again after kAcceptRetryDelay, serving the open connections meanwhile.
    void accept_later()
    {
        retry_timer_.expires_after(kAcceptRetryDelay);
        retry_timer_.async_wait([this](const boost::system::error_code& ec) {
            if (!ec) {
                accept();
            }
        });
    }

    tcp::acceptor acceptor_;
    asio::steady_timer retry_timer_;
    const Behaviour& behaviour_;
};

// Sets up the signals, the server, the port file and the optional lifetime, then runs the loop
// until a signal or the lifetime timer calls io.stop(); both ways it returns 0.
int run(const Behaviour& behaviour)
{
    asio::io_context io;
    // The signals are handled before the port is told, so that a stop sent as soon as the
    // port file appears ends the instance cleanly.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Stops the loop at once, leaving open sessions unfinished.
    signals.async_wait([&io](const boost::system::error_code&, int) { io.stop(); });
    Server server(io, behaviour);
    // The first accept is queued before the port is published; connections arriving before
    // io.run() wait in the listen queue.
    server.accept();

    if (!behaviour.port_file.empty()) {
        // trunc replaces any earlier contents; binary keeps the line end a bare line feed on
        // Windows.
        std::ofstream file(behaviour.port_file, std::ios::binary | std::ios::trunc);
        file << server.port() << '\n';
        // flush also fails when the file could not be opened, so that case throws too.
        if (!file.flush()) {
            throw std::runtime_error("cannot write the port file " + behaviour.port_file);
        }
    }
    // std::endl flushes, so a process reading this output sees the line at once.
    std::cout << "qrv-instance listening on 127.0.0.1:" << server.port() << std::endl;

    // Declared outside the if so that it lives through io.run(); with lifetime 0 it is never set.
    asio::steady_timer lifetime(io);
    if (behaviour.lifetime.count() > 0) {
        lifetime.expires_after(behaviour.lifetime);
        lifetime.async_wait([&io](const boost::system::error_code& ec) {
            if (!ec) {
                io.stop();
            }
        });
    }
    io.run();
    return 0;
}

}  // namespace

// Returns run's result, 2 after a usage error and 1 after any other exception.
int main(int argc, char** argv)
{
#ifdef _WIN32
    // Messages end their lines with a line feed, as on every platform.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    try {
        // The arguments exclude the program name.
        return run(parse_options(qrv::cli::utf8_arguments(argc, argv)));
    } catch (const UsageError& e) {
        std::cerr << "qrv-instance: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "qrv-instance: " << e.what() << "\n";
        return 1;
    }
}
