#include "internal.hpp"
#include "support_info_impl.hpp"

#include "vku/i18n/i18n.hpp"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/date_time/posix_time/time_parsers.hpp>
#include <boost/tuple/tuple.hpp>

#include <algorithm>
#include <locale>

namespace vku::support_info_impl {

namespace {

using timeout_type = instance::Controller::timeout_type;

const char* const kTimeoutOption = "--timeout";
const char* const kSkipNextOption = "-C";
const char* const kDurationForms =
    "hours or hours:minutes or hours:minutes:seconds or hours:minutes:seconds.fraction";

const char* const kMissingValueStart = "Error: --timeout option missing timeout value (";
const char* const kMalformedValueStart = "Error: incorrect format for --timeout option (must be ";
const char* const kTimeoutErrorEnd = ")";
const char* const kNoTimeout = "no timeout";
const char* const kErrorStart = "Error: ";

const char* const kReasonStopped = "QRV stopped";
const char* const kReasonResponse = "Error response from server.";
const char* const kReasonCommunication = "Error communicating with server.";

// Report labels, padded with blanks to 28 characters; the second one carries the fixed
// start of its value.
constexpr const char kInstanceVersionLabel[] = "Instance Version:           ";
constexpr const char kQrvVersionLabel[] = "QRV Version:                UNKNOWN -- ";
static_assert(sizeof kInstanceVersionLabel - 1 == 28 && sizeof kQrvVersionLabel - 1 == 28 + 11,
              "report labels are padded to 28 characters");

// Whether each part of a duration that the parse converts to a number (the first three
// fields, the first six characters of the fourth) is decimal digits after at most one '+'.
// Boost's conversion to unsigned short multiplies a character before it finds that it is no
// digit, which overflows an int for a character far enough from the field's end; a value
// with such a character is malformed anyway, so it is refused before it reaches the parse.
bool converted_parts_are_digits(const std::string& value)
{
    const auto is_separator = [](char ch) { return ch == '-' || ch == ':' || ch == ',' || ch == '.'; };
    std::size_t field = 0;
    for (std::size_t begin = 0; begin < value.size() && field < 4;) {
        if (is_separator(value[begin])) {
            ++begin;
            continue;
        }
        std::size_t end = begin;
        while (end < value.size() && !is_separator(value[end])) {
            ++end;
        }
        const std::size_t converted = field == 3 ? std::min<std::size_t>(end - begin, 6) : end - begin;
        for (std::size_t i = begin; i < begin + converted; ++i) {
            const bool sign = i == begin && value[i] == '+';
            if (!sign && (value[i] < '0' || value[i] > '9')) {
                return false;
            }
        }
        ++field;
        begin = end;
    }
    return true;
}

// Reads the time-out from "--timeout VALUE"; writes two error lines to err and gives none
// when the value is missing or malformed. Only the parse itself is guarded.
timeout_type read_timeout(const argument_list& args, kzq::io::uostream& err)
{
    const auto found = find_option(i18n::ascii_to_ustring(kTimeoutOption), argument_range(args.begin(), args.end()));
    if (!found) {
        return boost::none;
    }
    const auto value = std::next(found->begin());
    if (value == found->end()) {
        err << kMissingValueStart << kDurationForms << kTimeoutErrorEnd << std::endl;
        err << kNoTimeout << std::endl;
        return boost::none;
    }
    const std::string utf8 = i18n::ustring_to_utf8(*value);
    try {
        if (converted_parts_are_digits(utf8)) {
            return boost::posix_time::duration_from_string(utf8);
        }
    } catch (...) {
    }
    err << kMalformedValueStart << kDurationForms << kTimeoutErrorEnd << std::endl;
    err << kNoTimeout << std::endl;
    return boost::none;
}

// Removes leading and trailing white space in place, as the global locale classifies single
// characters. Bytes of multi-byte UTF-8 sequences are not single characters and stay, so that
// a locale of another encoding cannot cut a character in half.
void trim_white_space(std::string& text)
{
    const auto is_space = boost::algorithm::is_space(std::locale());
    boost::algorithm::trim_if(text,
                              [&is_space](char ch) { return static_cast<unsigned char>(ch) < 0x80 && is_space(ch); });
}

// Writes the two fallback lines. The version is asked for before anything is written, so
// a failure there leaves out untouched.
void write_fallback(const instance::Controller& controller, const std::string& reason, kzq::io::uostream& out)
{
    const std::wstring version = i18n::utf8_to_ustring(controller.instance_version().string());
    out << kInstanceVersionLabel << version << std::endl;
    out << kQrvVersionLabel << i18n::utf8_to_ustring(reason) << std::endl;
}

}  // namespace

boost::optional<argument_range> find_option(const std::wstring& option, argument_range args)
{
    bool skip_next = false;
    for (; !args.empty(); args.drop_front()) {
        const std::wstring& argument = args.front();
        if (argument == i18n::ascii_to_ustring(kSkipNextOption)) {
            skip_next = true;
        } else if (skip_next) {
            skip_next = false;
        } else if (argument == option) {
            return args;
        }
    }
    return boost::none;
}

int main(const kzq::filesystem::basic_path<wchar_t, wchar_t, kzq::filesystem::detail::path_traits<wchar_t, wchar_t>>&,
         instance::Controller& controller, std::istream&, kzq::io::uostream& out, kzq::io::uostream& err,
         std::deque<std::wstring> args)
{
    const timeout_type timeout = read_timeout(args, err);

    std::string reason;
    try {
        if (!boost::get<0>(controller.ping())) {
            reason = kReasonStopped;
        } else {
            try {
                const instance::Controller::support_info_result answer = controller.support_info(timeout);
                reason = boost::get<1>(answer);
                trim_white_space(reason);
                if (boost::get<0>(answer) == 0) {
                    out << i18n::utf8_to_ustring(reason) << std::endl;
                    return 0;
                }
            } catch (const std::exception& e) {
                reason = kReasonResponse;
                err << kErrorStart << e.what() << std::endl;
            }
        }
    } catch (const std::exception& e) {
        reason = kReasonCommunication;
        err << kErrorStart << e.what() << std::endl << std::endl;
    }

    write_fallback(controller, reason, out);
    return 1;
}

}  // namespace vku::support_info_impl
