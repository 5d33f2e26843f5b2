// The qrv tool against an instance whose descriptors idle clients have used up. Linux only:
// the test limits the instance's descriptors and reads its use of the processor from /proc.

#include "process.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// More idle clients than the instance has descriptors, so that some of them wait in its
// listen queue and every accept fails until the instance closes idle connections.
constexpr int kDescriptorLimit = 32;
constexpr int kIdleClients = 40;
// The instance's idle limit.
constexpr std::chrono::seconds kIdleLimit{10};

TEST(QrvSupportInfoUnderIdleClients, InstanceRestsAndAnswersOnceItClosesIdleConnections)
{
    qrv::test::InstanceProcess instance(QRV_INSTANCE_PROGRAM, {"--report", "served"});
    const auto& process = instance.process();
    process.limit_descriptors(static_cast<unsigned>(kDescriptorLimit));

    // The idle clients send nothing and stay open to the end of the test.
    asio::io_context io;
    std::vector<tcp::socket> idle;
    idle.reserve(kIdleClients);
    int connected = 0;
    for (int i = 0; i < kIdleClients; ++i) {
        idle.emplace_back(io).async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), instance.port()),
                                            [&connected](const boost::system::error_code& ec) { connected += !ec; });
    }
    io.run_for(std::chrono::seconds(5));
    ASSERT_EQ(connected, kIdleClients);
    const auto start = Clock::now();

    const auto window = std::chrono::milliseconds(2000);
    const auto used_before = process.processor_time();
    std::this_thread::sleep_for(window);
    const auto used = process.processor_time() - used_before;
    // Descriptors that the instance inherited may lie above the limit.
    const auto open = process.open_descriptors();
    EXPECT_EQ(std::count_if(open.begin(), open.end(), [](int number) { return number < kDescriptorLimit; }),
              kDescriptorLimit)
        << "the idle clients hold every descriptor left";
    EXPECT_LT(used.count(), window.count() / 5)
        << "ms of processor time in " << window.count() << " ms: the instance must pause before it accepts again";

    // qrv's requests wait in the listen queue until the instance closes the idle connections
    // that it accepted. Started halfway, qrv's own 10-second limit of its ping is not at stake.
    std::this_thread::sleep_until(start + kIdleLimit / 2);
    const auto result =
        qrv::test::run_process(QRV_PROGRAM, {"support-info", "-C", instance.address()}, std::chrono::seconds(30));
    EXPECT_EQ(result.out, "served\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(),
              (kIdleLimit + std::chrono::seconds(4)).count());
}

}  // namespace
