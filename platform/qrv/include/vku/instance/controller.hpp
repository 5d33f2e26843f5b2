#pragma once

#include "vku/util/version_number.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional.hpp>
#include <boost/tuple/tuple.hpp>

#include <stdexcept>
#include <string>

namespace vku::instance {

// Thrown by Controller::support_info when its time-out passes before the report arrives.
class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reaches one server instance over TCP. Each call opens its own connection. The
// operations are virtual so that a test can put its own behaviour in their place.
class Controller {
public:
    using ping_result = boost::tuple<bool, boost::optional<std::string>>;
    using support_info_result = boost::tuple<int, std::string>;
    using timeout_type = boost::optional<boost::posix_time::time_duration>;

    // address: "HOST:PORT", "[IPV6]:PORT" or a bare "PORT" on 127.0.0.1; throws
    // std::invalid_argument otherwise. installed_version: what instance_version()
    // answers while no instance listens at the address.
    explicit Controller(std::string address, util::VersionNumber installed_version = util::VersionNumber());
    virtual ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // (true, none) when the instance answers; (false, why) when nothing listens at the
    // address. Throws std::exception for any other failure, also when no answer comes
    // within 10 seconds.
    virtual ping_result ping();

    // (status, text): status 0 and the report, or the instance's non-zero status and its
    // reason. The time-out covers the whole request; when it passes first, the connection
    // is dropped and TimeoutError is thrown. A zero or negative time-out has passed before
    // the request starts, so TimeoutError comes at once; a time-out beyond one year counts
    // as one year; no time-out waits as long as the instance takes. Any other failure
    // throws std::exception.
    virtual support_info_result support_info(const timeout_type& timeout);

    // The version the running instance reports, or installed_version while nothing listens
    // at the address. Throws std::exception for any other failure or after 10 seconds.
    virtual util::VersionNumber instance_version() const;

    // The address as given.
    const std::string& address() const { return address_; }

private:
    std::string address_;
    std::string host_;
    std::string port_;
    util::VersionNumber installed_version_;
};

}  // namespace vku::instance
