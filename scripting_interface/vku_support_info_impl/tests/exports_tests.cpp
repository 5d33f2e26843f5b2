// The built library, loaded as the qrv tool loads it: by file and by export name.

#include "shared_library.hpp"
#include "test_controller.hpp"

#include "qrv/support_info_exports.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/optional/optional_io.hpp>
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>

namespace {

namespace exports = qrv::support_info_exports;

std::string demangled(const char* symbol)
{
    // __cxa_demangle returns a malloc'd buffer, so it is released with std::free; a non-zero
    // status means the symbol is not a valid mangled name, and the placeholder text makes the
    // comparison fail readably.
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                        std::free);
    return status == 0 ? name.get() : "<not a mangled name>";
}

class LoadedLibrary : public testing::Test {
protected:
    // Each test of this fixture loads the built library file afresh.
    qrv::SharedLibrary library{QRV_SUPPORT_INFO_LIBRARY};
};

TEST(ExportNames, SpellTheIntendedSignatures)
{
    // The exported C++ names are mangled from the full signature, so changing any parameter type
    // of main changes the name the tool resolves; this pins the spelling against the declaration.
    EXPECT_EQ(demangled(exports::kMainSymbol),
              "vku::support_info_impl::main("
              "kzq::filesystem::basic_path<wchar_t, wchar_t, kzq::filesystem::detail::path_traits<wchar_t, wchar_t> > "
              "const&, vku::instance::Controller&, std::istream&, "
              "kzq::io::uostream&, kzq::io::uostream&, "
              "std::deque<std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >, "
              "std::allocator<std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, "
              "std::allocator<wchar_t> > > >)");
    // The [abi:cxx11] tag comes from the std::string return type under libstdc++'s newer string
    // ABI.
    EXPECT_EQ(demangled(exports::kSupportInfoSymbol), "vku::support_info_impl::support_info[abi:cxx11]()");
}

TEST_F(LoadedLibrary, DataExportsHoldVersionAndBuildDate)
{
    // A data symbol resolves to the address of the pointer variable, so one dereference gives the
    // string itself.
    const char* version = *static_cast<const char* const*>(library.symbol(exports::kVersionSymbol));
    const char* build_date = *static_cast<const char* const*>(library.symbol(exports::kBuildDateSymbol));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(build_date, nullptr);
    EXPECT_STREQ(version, "4.7.0.118263");
    EXPECT_TRUE(std::regex_match(build_date,
                                 std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}")))
        << build_date;
}

TEST_F(LoadedLibrary, SupportInfoAnswersFromThisMachine)
{
    const std::string text = library.function<exports::SupportInfoFunction>(exports::kSupportInfoSymbol)();
    std::istringstream lines(text);
    std::vector<std::string> labels;
    for (std::string line; std::getline(lines, line);) {
        // Every line needs a label plus at least one value character; an empty value would fail
        // here.
        ASSERT_GT(line.size(), 28u) << line;
        labels.push_back(line.substr(0, 28));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Client Version:             ", "Operating System:           ",
                                                 "Number of CPU cores:        ", "CPU Info:                   ",
                                                 "Memory:                     "}));
    // 41 is the 28-character label, the 12 characters of "2.3.0 Kv-41c" and the newline.
    EXPECT_EQ(text.substr(0, 41), "Client Version:             2.3.0 Kv-41c\n");
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(LoadedLibrary, MainRunsThroughItsExport)
{
    const auto run = library.function<exports::MainFunction>(exports::kMainSymbol);
    qrv::test::TestController controller;
    // Status 2 is non-zero, so main writes the fallback report, with " busy " trimmed to "busy".
    controller.on_support_info = [] { return vku::instance::Controller::support_info_result(2, " busy "); };
    std::wostringstream out_text;
    std::wostringstream err_text;
    kzq::io::uostream out(out_text.rdbuf());
    kzq::io::uostream err(err_text.rdbuf());
    std::istringstream in;
    // "0:0:2" passes the digit check and parses as two seconds; the exit code 1 marks the
    // fallback.
    EXPECT_EQ(run(kzq::filesystem::wpath(), controller, in, out, err, {L"--timeout", L"0:0:2"}), 1);
    EXPECT_EQ(out_text.str(), L"Instance Version:           4.7.1.9\n"
                              L"QRV Version:                UNKNOWN -- busy\n");
    EXPECT_EQ(err_text.str(), L"");
    // The parsed duration reaches support_info exactly once, unchanged.
    EXPECT_EQ(controller.timeouts, std::vector<vku::instance::Controller::timeout_type>{
                                       boost::posix_time::time_duration(0, 0, 2)});
}

}  // namespace
