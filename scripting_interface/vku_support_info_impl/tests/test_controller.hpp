#pragma once

#include "vku/instance/controller.hpp"

#include <functional>
#include <vector>

namespace qrv::test {

// A controller whose answers the test sets; it counts the calls and keeps the time-outs it
// was given. By default the instance runs and reports "report" with status 0.
class TestController : public vku::instance::Controller {
public:
    TestController() : Controller("127.0.0.1:9") {}

    std::function<ping_result()> on_ping = [] { return ping_result(true, boost::none); };
    std::function<support_info_result()> on_support_info = [] { return support_info_result(0, "report"); };
    std::function<vku::util::VersionNumber()> on_version = [] { return vku::util::VersionNumber::parse("4.7.1.9"); };

    ping_result ping() override
    {
        ++pings;
        return on_ping();
    }

    support_info_result support_info(const timeout_type& timeout) override
    {
        timeouts.push_back(timeout);
        return on_support_info();
    }

    vku::util::VersionNumber instance_version() const override
    {
        ++versions;
        return on_version();
    }

    int pings = 0;
    mutable int versions = 0;
    std::vector<timeout_type> timeouts;
};

}  // namespace qrv::test
