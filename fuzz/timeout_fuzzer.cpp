// The support command's argument list: the search for "--timeout" and the
// parse of its value, through the exported main with a controller that
// answers at once. Besides crashes and hangs it checks main against a plain
// reading of the arguments: which argument is the option (never one right
// after "-C"), which error lines appear, and the duration passed on, read
// with the documented grammar of hours, minutes, seconds and fraction.
//
// Input: one argument per line (UTF-8; invalid bytes are dropped).
#include "fuzz_support.h"
#include "internal.hpp"
#include "support_info_impl.hpp"
#include "vku/i18n/i18n.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <optional>
#include <sstream>

namespace {

using zelmar_fuzz::Check;
using Timeout = vku::instance::Controller::timeout_type;

// Answers at once and keeps the time-outs it is given.
class Controller : public vku::instance::Controller {
public:
    Controller() : vku::instance::Controller("127.0.0.1:9") {}
    ping_result ping() override { return ping_result(true, boost::none); }
    support_info_result support_info(const timeout_type& timeout) override
    {
        timeouts.push_back(timeout);
        return support_info_result(0, "report");
    }
    vku::util::VersionNumber instance_version() const override { return vku::util::VersionNumber(); }

    std::vector<Timeout> timeouts;
};

const std::wstring kForms =
    L"hours or hours:minutes or hours:minutes:seconds or hours:minutes:seconds.fraction)\nno timeout\n";
const std::wstring kMissing = L"Error: --timeout option missing timeout value (" + kForms;
const std::wstring kMalformed = L"Error: incorrect format for --timeout option (must be " + kForms;

// Index of the first "--timeout" that does not directly follow "-C".
std::optional<std::size_t> OptionIndex(const std::deque<std::wstring>& args)
{
    bool skip = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"-C") skip = true;
        else if (skip) skip = false;
        else if (args[i] == L"--timeout") return i;
    }
    return std::nullopt;
}

// Decimal digits after at most one '+', within `max`; nullopt otherwise.
std::optional<std::int64_t> Field(const std::string& text, std::int64_t max)
{
    std::size_t i = text.size() > 0 && text[0] == '+' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > max) return std::nullopt;
    }
    return value;
}

// The duration grammar: fields split at '-', ':', ',' and '.', empty ones
// dropped; hours in the signed 32-bit range, minutes and seconds up to
// 65535, a fraction in microseconds from its first six characters, further
// fields ignored; a leading '-' negates. nullopt: malformed.
std::optional<boost::posix_time::time_duration> ReadDuration(const std::string& value)
{
    if (value.empty()) return std::nullopt;
    std::vector<std::string> fields;
    std::string field;
    for (char c : value + ':') {
        if (c == '-' || c == ':' || c == ',' || c == '.') {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    std::int64_t parts[3] = {0, 0, 0};
    const std::int64_t limits[3] = {2147483647, 65535, 65535};
    std::int64_t fraction = 0;
    for (std::size_t i = 0; i < fields.size() && i < 4; ++i) {
        if (i < 3) {
            const auto v = Field(fields[i], limits[i]);
            if (!v) return std::nullopt;
            parts[i] = *v;
            continue;
        }
        const std::string digits = fields[i].substr(0, 6);
        const auto v = Field(digits, 999999);
        if (!v) return std::nullopt;
        fraction = *v;
        for (std::size_t k = digits.size(); k < 6; ++k) fraction *= 10;
    }
    const std::int64_t seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    boost::posix_time::time_duration d = boost::posix_time::seconds(static_cast<long>(seconds)) +
                                         boost::posix_time::microseconds(fraction);
    return value[0] == '-' ? d.invert_sign() : d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zelmar_fuzz::Input in(data, size);
    std::deque<std::wstring> args;
    while (!in.Empty() && args.size() < 64) args.push_back(vku::i18n::utf8_to_ustring(std::string(in.Line())));

    // The search on its own.
    using vku::support_info_impl::argument_range;
    const auto found = vku::support_info_impl::find_option(L"--timeout", argument_range(args.begin(), args.end()));
    const auto expected = OptionIndex(args);
    Check(found.has_value() == expected.has_value(), "find_option found another option");
    if (found) {
        Check(found->end() == args.end(), "find_option range does not end with the arguments");
        Check(static_cast<std::size_t>(found->begin() - args.begin()) == *expected, "find_option position");
    }

    // The whole command.
    Controller controller;
    std::wstringbuf outBuffer, errBuffer;
    kzq::io::uostream out(&outBuffer), err(&errBuffer);
    std::istringstream stdinStream;
    const int result = vku::support_info_impl::main(kzq::filesystem::wpath(L"/"), controller, stdinStream, out, err, args);
    Check(result == 0 && outBuffer.str() == L"report\n", "main did not print the report");
    Check(controller.timeouts.size() == 1, "main did not ask for the report once");

    std::optional<boost::posix_time::time_duration> timeout;
    std::wstring errors;
    if (expected && *expected + 1 == args.size()) {
        errors = kMissing;
    } else if (expected) {
        const auto duration = ReadDuration(vku::i18n::ustring_to_utf8(args[*expected + 1]));
        if (duration) timeout = *duration;
        else errors = kMalformed;
    }
    Check(errBuffer.str() == errors, "error lines", vku::i18n::ustring_to_utf8(errBuffer.str()));
    const Timeout& passed = controller.timeouts[0];
    Check(passed.has_value() == timeout.has_value() && (!timeout || *passed == *timeout), "time-out passed on",
          expected && *expected + 1 < args.size() ? vku::i18n::ustring_to_utf8(args[*expected + 1]) : "");
    return 0;
}
