// The qrv tool run as a process against the stand-in instance qrv-instance.

#include "process.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

namespace {

using qrv::test::ErrorOutput;
using qrv::test::InstanceProcess;
using qrv::test::run_process;

// The two error lines read_timeout writes for an unparsable value; the run goes on without a
// time-out.
const std::string kMalformedValue =
    "Error: incorrect format for --timeout option (must be hours or hours:minutes or hours:minutes:seconds or "
    "hours:minutes:seconds.fraction)\nno timeout\n";

// The two-line report written when the instance gives no report: its version and the reason,
// trimmed.
std::string fallback(const std::string& version, const std::string& reason)
{
    return "Instance Version:           " + version + "\nQRV Version:                UNKNOWN -- " + reason + "\n";
}

// One run of the instance program with instance_options, then of qrv against its address with
// qrv_options appended; out, err and exit_code are compared exactly.
struct Case {
    const char* name;
    std::vector<std::string> instance_options;
    std::vector<std::string> qrv_options;
    std::string out;
    std::string err;
    int exit_code;
    // When set, the instance is stopped before qrv runs, so its ping answers that it is not
    // running.
    bool stop_instance = false;
};

TEST(QrvSupportInfo, ReportsWhatTheInstanceAnswers)
{
    // Reports and reasons are trimmed. A dropped report costs one error line, and a dropped ping
    // two, because the outer handler adds a blank line. When the version request also fails, the
    // fallback writes nothing, the exception leaves main and qrv exits 2. A malformed time-out
    // still gets the report and exits 0.
    const Case cases[] = {
        {"report", {"--report", "  Line one\nLine two \n"}, {}, "Line one\nLine two\n", "", 0},
        {"non-ASCII report", {"--report", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x9C\x93"}, {}, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x9C\x93\n", "", 0},
        {"non-zero status", {"--status", "3", "--report", "  busy  ", "--version", "4.7.1.5"}, {},
         fallback("4.7.1.5", "busy"), "", 1},
        {"non-ASCII reason", {"--status", "4", "--report", " caf\xC3\xA9 \xE2\x9C\x93 ", "--version", "4.7.1.5"}, {},
         fallback("4.7.1.5", "caf\xC3\xA9 \xE2\x9C\x93"), "", 1},
        {"stopped instance", {}, {}, fallback("4.7.0.0", "QRV stopped"), "", 1, true},
        {"dropped report", {"--drop", "report", "--version", "4.7.1.5"}, {},
         fallback("4.7.1.5", "Error response from server."),
         "Error: the instance closed the connection without answering\n", 1},
        {"dropped ping", {"--drop", "ping", "--version", "4.7.1.5"}, {},
         fallback("4.7.1.5", "Error communicating with server."),
         "Error: the instance closed the connection without answering\n\n", 1},
        {"dropped everything", {"--drop", "ping", "--drop", "version"}, {}, "",
         "Error: the instance closed the connection without answering\n\n"
         "qrv: support-info failed: the instance closed the connection without answering\n",
         2},
        {"timeout shorter than the delay", {"--delay", "8000", "--version", "4.7.1.5"}, {"--timeout", "0:0:0.3"},
         fallback("4.7.1.5", "Error response from server."),
         "Error: timed out after 00:00:00.300000 waiting for the support report\n", 1},
        {"timeout longer than the delay", {"--delay", "200", "--report", "late but whole"}, {"--timeout", "0:0:20"},
         "late but whole\n", "", 0},
        {"malformed timeout", {"--report", "r"}, {"--timeout", "soon"}, "r\n", kMalformedValue, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstanceProcess instance(QRV_INSTANCE_PROGRAM, c.instance_options);
        if (c.stop_instance) {
            instance.stop();
        }
        // "-C ADDRESS" comes first, so the qrv options follow the address that find_option skips.
        std::vector<std::string> args{"support-info", "-C", instance.address()};
        args.insert(args.end(), c.qrv_options.begin(), c.qrv_options.end());
        const auto result = run_process(QRV_PROGRAM, args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.exit_code, c.exit_code);
        // Time-out case: qrv gives up long before the instance's 8-second delay.
        EXPECT_LT(result.elapsed, std::chrono::seconds(6));
    }
}

// The time-out is read before the instance is asked: with nothing listening at the address,
// both time-out lines come first, then the fallback report, which asks without a time-out.
TEST(QrvSupportInfo, TimeoutErrorsComeBeforeTheInstanceIsAsked)
{
    // Port 1 on the loopback address has nothing listening, and "bogus" fails the digit check in
    // read_timeout.
    const std::vector<std::string> args{"support-info", "-C", "127.0.0.1:1", "--timeout", "bogus"};
    const auto result = run_process(QRV_PROGRAM, args);
    EXPECT_EQ(result.out, fallback("4.7.0.0", "QRV stopped"));
    EXPECT_EQ(result.err, kMalformedValue);
    EXPECT_EQ(result.exit_code, 1);

    // With error output merged into standard output, the order of writes shows: the time-out lines
    // come before the fallback report.
    const auto merged = run_process(QRV_PROGRAM, args, std::chrono::seconds(60), ErrorOutput::WithOutput);
    EXPECT_EQ(merged.out, kMalformedValue + fallback("4.7.0.0", "QRV stopped"));
    EXPECT_EQ(merged.exit_code, 1);
}

// Expected on standard error after every usage error except a malformed address, and on standard
// output for help.
const std::string kUsage =
    "usage: qrv support-info [-C ADDRESS] [--timeout DURATION] [ARGS...]\n"
    "       qrv client-info\n";

TEST(QrvSupportInfo, RefusesBadUse)
{
    struct UsageCase {
        std::vector<std::string> args;
        std::string err;
    };
    // Every case must exit 2 and write nothing to standard output; an extra argument after
    // client-info is reported as client-info itself.
    const UsageCase cases[] = {
        {{}, "qrv: no command given\n" + kUsage},
        {{"help"}, "qrv: unknown command or arguments: help\n" + kUsage},
        {{"--colour"}, "qrv: unknown command or arguments: --colour\n" + kUsage},
        {{"client-info", "extra"}, "qrv: unknown command or arguments: client-info\n" + kUsage},
        {{"support-info", "-C"}, "qrv: -C needs an instance address\n" + kUsage},
        {{"support-info", "-C", "nowhere:port"},
         "qrv: malformed instance address \"nowhere:port\" (expected HOST:PORT or PORT)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const auto result = run_process(QRV_PROGRAM, c.args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST(QrvHelp, PrintsTheUsageOnStandardOutput)
{
    // Both spellings print the usage to standard output and exit 0, unlike the usage errors, which
    // go to standard error.
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const auto result = run_process(QRV_PROGRAM, {option});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.out, kUsage);
        EXPECT_EQ(result.err, "");
    }
}

TEST(QrvClientInfo, PrintsClientFactsAndLibraryVersion)
{
    const auto result = run_process(QRV_PROGRAM, {"client-info"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    // The five client lines from support_info, then two lines matching the library's version and
    // build-date exports; the day field allows the blank-padded day of __DATE__.
    const std::regex expected(
        "Client Version:             2\\.3\\.0 Kv-41c\n"
        "Operating System:           [^\n]+\n"
        "Number of CPU cores:        [1-9][0-9]*\n"
        "CPU Info:                   [^\n]+\n"
        "Memory:                     [^\n]+\n"
        "Library Version:            4\\.7\\.0\\.118263\n"
        "Library Build Date:         [A-Z][a-z]{2} [ 123][0-9] [0-9]{4}\n");
    EXPECT_TRUE(std::regex_match(result.out, expected)) << result.out;
}

}  // namespace
