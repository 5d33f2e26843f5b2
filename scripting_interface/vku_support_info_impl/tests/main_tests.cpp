/*
 * Tests the support-info main function by driving it with a TestController whose ping, report and
 * version answers each case sets, and with recording wide stream buffers in place of standard
 * output and error. The SupportReport fixture's run resets both buffers and the controller's
 * recorded time-outs, calls main, and then checks that every flush fell right after a line end;
 * TearDown checks this again. The cases cover finding and parsing the --timeout option, trimming
 * the report under different global locales, the fallback lines and their reasons, and which
 * exceptions leave main.
 */
#include "support_info_impl.hpp"
#include "test_controller.hpp"

#include "vku/i18n/i18n.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <sstream>

namespace {

using boost::posix_time::hours;
using boost::posix_time::microseconds;
using boost::posix_time::minutes;
using boost::posix_time::seconds;
using boost::posix_time::time_duration;
using qrv::test::TestController;
using Timeout = vku::instance::Controller::timeout_type;

// A wide stream buffer that keeps its text cut into the pieces between flushes.
class RecordingBuffer : public std::wstreambuf {
public:
    const std::wstring& text() const { return text_; }

    // The text as it was flushed, piece by piece.
    std::vector<std::wstring> flushed_pieces() const
    {
        std::vector<std::wstring> pieces;
        std::size_t start = 0;
        // Each recorded flush offset ends one piece, so text written after the last flush is in no
        // piece; for example, text "a\nb\nc" with flushes at 2 and 4 gives "a\n" and "b\n".
        for (const std::size_t end : flushes_) {
            pieces.push_back(text_.substr(start, end - start));
            start = end;
        }
        return pieces;
    }

    // True when every flush came right after a line end and nothing is left unflushed.
    bool flushed_at_line_ends() const
    {
        for (const std::wstring& piece : flushed_pieces()) {
            // An empty piece means two flushes with nothing written between them, which also
            // fails.
            if (piece.empty() || piece.back() != L'\n') {
                return false;
            }
        }
        // With no flushes, only empty text passes; otherwise the last flush must reach the end of
        // the text, so trailing unflushed text fails.
        return flushes_.empty() ? text_.empty() : flushes_.back() == text_.size();
    }

protected:
    // The default-constructed std::wstreambuf has no put area, so every character written reaches
    // overflow one at a time.
    int_type overflow(int_type ch) override
    {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            text_ += traits_type::to_char_type(ch);
        }
        // Returns a value other than eof, so the stream counts the write as a success, even when
        // ch was eof.
        return traits_type::not_eof(ch);
    }

    // Records the text's length at each flush and always reports success.
    int sync() override
    {
        flushes_.push_back(text_.size());
        return 0;
    }

private:
    std::wstring text_;
    std::vector<std::size_t> flushes_;
};

// A wide stream buffer whose first write fails.
class FailingOnceBuffer : public RecordingBuffer {
protected:
    // The first call throws and its character is lost; every later call appends as the base class
    // does.
    int_type overflow(int_type ch) override
    {
        if (!failed_) {
            failed_ = true;
            throw std::runtime_error("disk full");
        }
        return RecordingBuffer::overflow(ch);
    }

private:
    bool failed_ = false;
};

// The two fallback lines with the labels padded to 28 characters.
std::wstring fallback(const std::wstring& version, const std::wstring& reason)
{
    return L"Instance Version:           " + version + L"\nQRV Version:                UNKNOWN -- " + reason + L"\n";
}

// Both expected error texts are two lines, and FindsTheTimeoutOption expects them to arrive as two
// separate flushes.
const std::wstring kMissingValue =
    L"Error: --timeout option missing timeout value (hours or hours:minutes or hours:minutes:seconds or "
    L"hours:minutes:seconds.fraction)\nno timeout\n";
const std::wstring kMalformedValue =
    L"Error: incorrect format for --timeout option (must be hours or hours:minutes or hours:minutes:seconds or "
    L"hours:minutes:seconds.fraction)\nno timeout\n";

class SupportReport : public testing::Test {
protected:
    // Calls main with fresh streams; out_target, when given, takes the place of out_buffer.
    int run(std::deque<std::wstring> args = {}, RecordingBuffer* out_target = nullptr)
    {
        // Assigning fresh buffers drops the text and flush offsets of an earlier call, and
        // clearing timeouts leaves only this call's request; pings and versions are not reset
        // here, so tests that count versions reset them themselves.
        out_buffer = RecordingBuffer();
        err_buffer = RecordingBuffer();
        controller.timeouts.clear();
        // When out_target is given, out_buffer stays empty and still passes check_flushes.
        kzq::io::uostream out(out_target != nullptr ? out_target : &out_buffer);
        // With badbit in the exception mask, writing to a stream that has gone bad throws
        // std::ios_base::failure, which FailureToWriteTheReportIsAResponseError expects to leave
        // main.
        out.exceptions(std::ios::badbit);
        kzq::io::uostream err(&err_buffer);
        std::istringstream in;
        const kzq::filesystem::wpath root(L"/opt/qrv");
        const int result = vku::support_info_impl::main(root, controller, in, out, err, std::move(args));
        // Checking here reports a bad flush inside the calling case's SCOPED_TRACE.
        check_flushes();
        return result;
    }

    void check_flushes() const
    {
        EXPECT_TRUE(out_buffer.flushed_at_line_ends()) << "output stream";
        EXPECT_TRUE(err_buffer.flushed_at_line_ends()) << "error stream";
    }

    // When main throws, run never reaches its own check, so this is the only flush check for those
    // tests.
    void TearDown() override { check_flushes(); }

    TestController controller;
    RecordingBuffer out_buffer;
    RecordingBuffer err_buffer;
};

TEST_F(SupportReport, FindsTheTimeoutOption)
{
    struct Case {
        std::deque<std::wstring> args;
        Timeout timeout;
        std::wstring err;
    };
    // Only an argument spelled exactly --timeout counts, so --timeout=5 and --TIMEOUT are ignored;
    // the argument after -C is taken as -C's value, but -c and -Cx are not; the first --timeout
    // decides, even when a later one is valid; and the argument after --timeout is its value even
    // when it looks like an option.
    const Case cases[] = {
        {{}, boost::none, L""},
        {{L"--timeout"}, boost::none, kMissingValue},
        {{L"-C", L"x", L"--timeout"}, boost::none, kMissingValue},
        {{L"--timeout=5"}, boost::none, L""},
        {{L"--TIMEOUT", L"5"}, boost::none, L""},
        {{L"-C", L"--timeout", L"5"}, boost::none, L""},
        {{L"-C", L"x", L"--timeout", L"5"}, hours(5), L""},
        {{L"-C", L"-C", L"--timeout", L"5"}, boost::none, L""},
        {{L"-c", L"--timeout", L"5"}, hours(5), L""},
        {{L"-Cx", L"--timeout", L"5"}, hours(5), L""},
        {{L"x", L"--timeout", L"1:30", L"y"}, hours(1) + minutes(30), L""},
        {{L"--timeout", L"5", L"--timeout", L"soon"}, hours(5), L""},
        {{L"--timeout", L"soon", L"--timeout", L"5"}, boost::none, kMalformedValue},
        {{L"--timeout", L"-C"}, boost::none, kMalformedValue},
        {{L"--timeout", L"-5"}, -hours(5), L""},
        {{L"--timeout", L"--timeout", L"5"}, boost::none, kMalformedValue},
    };
    for (const auto& c : cases) {
        std::wstring shown;
        for (const auto& arg : c.args) {
            shown += L"[" + arg + L"]";
        }
        SCOPED_TRACE(vku::i18n::ustring_to_utf8(shown));
        EXPECT_EQ(run(c.args), 0);
        EXPECT_EQ(out_buffer.text(), L"report\n");
        EXPECT_EQ(err_buffer.text(), c.err);
        // A two-line error gives two flushed pieces; no error gives none.
        EXPECT_EQ(err_buffer.flushed_pieces().size(), c.err.empty() ? 0u : 2u) << "each error line is flushed";
        // The report is asked for exactly once, with no time-out when the option is missing or
        // malformed.
        EXPECT_EQ(controller.timeouts, std::vector<Timeout>{c.timeout}) << "the report is asked for in every case";
    }
}

TEST_F(SupportReport, ParsesDurations)
{
    struct Case {
        std::wstring value;
        Timeout timeout;  // none: malformed
    };
    // The expected results show a run of ':', '-', ',' or '.' separating fields; minutes over 59
    // add up ("0:90" is 1:30); a fraction reads at most six digits as microseconds (".5" is
    // 500000); hours are limited to 2147483647 and minutes and seconds to 65535; and a leading '-'
    // negates the whole duration.
    const Case cases[] = {
        {L"5", hours(5)},
        {L"+5", hours(5)},
        {L"1:30", hours(1) + minutes(30)},
        {L"0:90", hours(1) + minutes(30)},
        {L"1::30", hours(1) + minutes(30)},
        {L"1-30", hours(1) + minutes(30)},
        {L"1,30", hours(1) + minutes(30)},
        {L"1.30", hours(1) + minutes(30)},
        {L"5:+3", hours(5) + minutes(3)},
        {L"0:0:1.5", microseconds(1500000)},
        {L"0:0:0.5", microseconds(500000)},
        {L"0:0:0.000001", microseconds(1)},
        {L"0:0:0.1234567", microseconds(123456)},
        {L"0:0:0.123456x", microseconds(123456)},  // characters after the sixth are not read
        {L"1:2:3.4.anything", hours(1) + minutes(2) + seconds(3) + microseconds(400000)},
        {L"-0:30", -minutes(30)},
        {L"-0:0:0.5", -microseconds(500000)},
        {L":", seconds(0)},
        {L"-", seconds(0)},
        {L"::..", seconds(0)},
        {L"2147483647", hours(2147483647)},
        {L"0:65535", minutes(65535)},
        {L"0:0:65535", seconds(65535)},
        {L"0:70000", boost::none},
        {L"2147483648", boost::none},
        {L"-2147483648", boost::none},
        {L"0:65536", boost::none},
        {L"0:0:65536", boost::none},
        {L"abc", boost::none},
        {L"5x", boost::none},
        {L"0x10", boost::none},
        {L"5e2", boost::none},
        {L"++5", boost::none},
        {L"+", boost::none},
        {L"1: 30", boost::none},
        {L" 5", boost::none},
        {L"5 ", boost::none},
        {L"0:0:0.1234a", boost::none},
        {L"\u0663", boost::none},  // an Arabic-Indic digit
        // A character other than a digit far from the end of a minutes or seconds field
        // (inputs a fuzzer found: the parse overflowed an int on them).
        {L"0:\x04" L"02130-.:467", boost::none},
        {std::wstring(L"0:0:\0" L"1234567", 12), boost::none},
        {L"0:\u00e9" L"12345", boost::none},
        {L"", boost::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("value \"" + vku::i18n::ustring_to_utf8(c.value) + "\"");
        // Even a malformed value leaves main with status 0.
        EXPECT_EQ(run({L"--timeout", c.value}), 0);
        EXPECT_EQ(err_buffer.text(), c.timeout ? L"" : kMalformedValue);
        EXPECT_EQ(controller.timeouts, std::vector<Timeout>{c.timeout});
    }
}

// A global locale that groups digits with an apostrophe.
struct ApostropheGrouping : std::numpunct<char> {
    // Groups digits in threes with an apostrophe, so a locale-aware number reader would accept
    // "1'000".
    char do_thousands_sep() const override { return '\''; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(SupportReport, DurationDigitsIgnoreTheGlobalLocale)
{
    // The locale takes ownership of the facet made with new; the previous global locale is
    // restored before the checks.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new ApostropheGrouping));
    const int result = run({L"--timeout", L"1'000"});
    std::locale::global(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err_buffer.text(), kMalformedValue);
    EXPECT_EQ(controller.timeouts, std::vector<Timeout>{boost::none});
}

TEST_F(SupportReport, StatusZeroPrintsTheTrimmedReport)
{
    struct Case {
        std::string report;
        std::wstring out;
    };
    const Case cases[] = {
        {" \t\r\n report line 1\n\n  line 2 \r\n\v\f", L"report line 1\n\n  line 2\n"},
        {"  \n\t ", L"\n"},
        {"", L"\n"},
        {"caf\xC3\xA9 \xE2\x9C\x93", L"caf\u00E9 \u2713\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        controller.on_support_info = [&] { return vku::instance::Controller::support_info_result(0, c.report); };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(out_buffer.text(), c.out);
        EXPECT_EQ(err_buffer.text(), L"");
    }
    // The version is never asked for while the report succeeds.
    EXPECT_EQ(controller.versions, 0);
}

// A global locale whose narrow white space also holds DEL and the bytes 0x80 and 0xA0, as
// single-byte encodings may class them.
struct MoreWhiteSpace : std::ctype<char> {
    MoreWhiteSpace() : std::ctype<char>(table()) {}
    static const mask* table()
    {
        // Built once from the classic table, with DEL, 0x80 and 0xA0 also marked as space; the
        // static copy outlives every locale that uses it, and std::ctype<char> does not delete a
        // table passed this way.
        static const auto copy = [] {
            std::vector<mask> t(classic_table(), classic_table() + table_size);
            for (const unsigned char ch : {0x7F, 0x80, 0xA0}) {
                t[ch] |= space;
            }
            return t;
        }();
        return copy.data();
    }
};

TEST_F(SupportReport, TrimFollowsTheGlobalLocaleAndKeepsMultiByteCharactersWhole)
{
    struct Case {
        std::string report;
        std::wstring out;
    };
    // A lone DEL is trimmed as white space in this locale, but 0xA0 and 0x80 stay when they end a
    // two-byte UTF-8 character.
    const Case cases[] = {
        {"\x7F" "report \x7F", L"report\n"},   // DEL: one byte, white space in this locale
        {" voil\xC3\xA0 \n", L"voil\u00E0\n"},  // a with a grave accent ends in A0
        {"\n\xC4\x80 ", L"\u0100\n"},           // A with a macron ends in 80
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new MoreWhiteSpace));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        controller.on_support_info = [&] { return vku::instance::Controller::support_info_result(0, c.report); };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(out_buffer.text(), c.out);
    }
    std::locale::global(previous);
}

TEST_F(SupportReport, StoppedInstanceGetsTheFallback)
{
    // The ping's own text is not used: the reason is always "QRV stopped".
    controller.on_ping = [] { return vku::instance::Controller::ping_result(false, std::string("not listening")); };
    EXPECT_EQ(run(), 1);
    // Each fallback line is flushed on its own.
    EXPECT_EQ(out_buffer.flushed_pieces(), (std::vector<std::wstring>{
                                               L"Instance Version:           4.7.1.9\n",
                                               L"QRV Version:                UNKNOWN -- QRV stopped\n"}));
    EXPECT_EQ(err_buffer.text(), L"");
    EXPECT_TRUE(controller.timeouts.empty()) << "no report is asked for";
}

TEST_F(SupportReport, NonZeroStatusGivesTheTrimmedReason)
{
    struct Case {
        int status;
        std::string text;
        std::wstring reason;
    };
    // A negative status also counts as failure, and an empty report gives an empty reason after
    // "UNKNOWN -- ".
    const Case cases[] = {
        {1, "  busy  ", L"busy"},
        {-7, "\n maintenance\tmode \n", L"maintenance\tmode"},
        {3, "", L""},
        {2, " caf\xC3\xA9 \xE2\x9C\x93 ", L"caf\u00E9 \u2713"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        controller.on_support_info = [&] { return vku::instance::Controller::support_info_result(c.status, c.text); };
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(out_buffer.text(), fallback(L"4.7.1.9", c.reason));
        EXPECT_EQ(err_buffer.text(), L"");
    }
}

// Every road to the fallback report gives its reason and asks the instance for its
// version once. Any std::exception from the controller is an error line: from the ping a
// communication error (with an empty line after it), from the report request an error
// response; both catches take every branch of std::exception.
TEST_F(SupportReport, FallbackGivesItsReasonAndAsksForTheVersionOnce)
{
    using vku::instance::Controller;
    struct Case {
        const char* what;
        std::function<Controller::ping_result()> ping;
        std::function<Controller::support_info_result()> support_info;  // null: the report is not asked for
        std::vector<std::wstring> err;
        std::wstring reason;
    };
    const auto running = [] { return Controller::ping_result(true, boost::none); };
    const Case cases[] = {
        {"stopped", [] { return Controller::ping_result(false, boost::none); }, nullptr, {}, L"QRV stopped"},
        {"non-zero status", running, [] { return Controller::support_info_result(2, "busy"); }, {}, L"busy"},
        {"ping runtime_error", []() -> Controller::ping_result { throw std::runtime_error("link down"); }, nullptr,
         {L"Error: link down\n", L"\n"}, L"Error communicating with server."},
        {"ping logic_error", []() -> Controller::ping_result { throw std::logic_error("no route"); }, nullptr,
         {L"Error: no route\n", L"\n"}, L"Error communicating with server."},
        {"report time-out", running,
         []() -> Controller::support_info_result { throw vku::instance::TimeoutError("timed out"); },
         {L"Error: timed out\n"}, L"Error response from server."},
        {"report logic_error", running,
         []() -> Controller::support_info_result { throw std::logic_error("bad reply"); }, {L"Error: bad reply\n"},
         L"Error response from server."},
    };
    // "0:0:1" is the one-second time-out that each case reaching the report request passes on.
    const std::vector<Timeout> asked = {Timeout(seconds(1))};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // run does not reset the version count, so each case starts it at zero.
        controller.versions = 0;
        controller.on_ping = c.ping;
        // When the case has no report function, the previous case's function stays set but is
        // never called, because the ping fails first.
        if (c.support_info) {
            controller.on_support_info = c.support_info;
        }
        EXPECT_EQ(run({L"--timeout", L"0:0:1"}), 1);
        EXPECT_EQ(err_buffer.flushed_pieces(), c.err);
        EXPECT_EQ(out_buffer.text(), fallback(L"4.7.1.9", c.reason));
        EXPECT_EQ(controller.versions, 1);
        EXPECT_EQ(controller.timeouts, c.support_info ? asked : std::vector<Timeout>{});
    }
}

TEST_F(SupportReport, FailureToWriteTheReportIsAResponseError)
{
    // The report's write fails; the fallback then fails on the same broken stream and leaves main.
    FailingOnceBuffer broken;
    // The throw from the first write becomes an "Error:" line on the error stream and leads to the
    // fallback, whose write on the now bad stream throws.
    EXPECT_THROW(run({}, &broken), std::ios_base::failure);
    EXPECT_EQ(err_buffer.text(), L"Error: disk full\n");
    // Asking for the version once shows that main reached the fallback.
    EXPECT_EQ(controller.versions, 1);
}

TEST_F(SupportReport, ForeignExceptionsLeaveMain)
{
    // Exceptions not derived from std::exception leave main without any line on either stream.
    controller.on_ping = []() -> vku::instance::Controller::ping_result { throw 42; };
    EXPECT_THROW(run(), int);
    EXPECT_EQ(out_buffer.text(), L"");
    EXPECT_EQ(err_buffer.text(), L"");

    // The ping is reset because the previous one throws.
    controller.on_ping = [] { return vku::instance::Controller::ping_result(true, boost::none); };
    controller.on_support_info = []() -> vku::instance::Controller::support_info_result { throw "gone"; };
    EXPECT_THROW(run(), const char*);

    EXPECT_EQ(out_buffer.text(), L"");
    EXPECT_EQ(err_buffer.text(), L"");
    EXPECT_EQ(controller.versions, 0);
}

TEST_F(SupportReport, VersionFailureLeavesMainWithoutAFallbackLine)
{
    controller.on_version = []() -> vku::util::VersionNumber { throw std::runtime_error("no version"); };
    // When the version cannot be read, the exception leaves main before any fallback line is
    // written.
    controller.on_ping = [] { return vku::instance::Controller::ping_result(false, boost::none); };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(out_buffer.text(), L"");
    EXPECT_EQ(err_buffer.text(), L"");

    controller.on_ping = []() -> vku::instance::Controller::ping_result { throw std::runtime_error("link down"); };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(out_buffer.text(), L"");
    // A ping error writes its error line and the empty line after it before the version is asked
    // for.
    EXPECT_EQ(err_buffer.text(), L"Error: link down\n\n");
}

}  // namespace
