/*
 * Tests support_info against ScriptedSystemInfo, whose static fields supply each fact and whose
 * calls vector records which queries were made and in what order. SetUp resets all four facts and
 * clears calls, so a value or call log from one test cannot leak into the next. The tests check
 * the exact five-line text, that values pass through untouched, and that a throwing query
 * propagates and stops the later ones.
 */
#include "scripted_system_info.hpp"
#include "support_info_impl.hpp"

#include <gtest/gtest.h>

namespace {

using qrv::test::ScriptedSystemInfo;

class ClientInfo : public testing::Test {
protected:
    // Runs before every test; the statics outlive each test, so without this reset an edited fact
    // would carry over.
    void SetUp() override
    {
        ScriptedSystemInfo::os_name = "TestOS 11.2";
        ScriptedSystemInfo::number_cpu_cores = "8";
        ScriptedSystemInfo::cpu_info = "Test CPU @ 3.0 GHz";
        ScriptedSystemInfo::ram_size = "16.0 GiB";
        ScriptedSystemInfo::calls.clear();
    }
};

TEST_F(ClientInfo, WritesFiveLabelledLines)
{
    EXPECT_EQ(vku::support_info_impl::support_info(),
              "Client Version:             2.3.0 Kv-41c\n"
              "Operating System:           TestOS 11.2\n"
              "Number of CPU cores:        8\n"
              "CPU Info:                   Test CPU @ 3.0 GHz\n"
              "Memory:                     16.0 GiB\n");
    // The client version and release are not SystemInfo queries, so only four calls are logged.
    EXPECT_EQ(ScriptedSystemInfo::calls,
              (std::vector<std::string>{"os_name", "number_cpu_cores", "cpu_info", "ram_size"}));
}

TEST_F(ClientInfo, InsertsValuesAsTheyCome)
{
    ScriptedSystemInfo::cpu_info = "";
    ScriptedSystemInfo::os_name = "TestOS\n  second line";
    // An empty value leaves the label's trailing blanks, an embedded newline starts a new output
    // line, and format-like text such as "%s %n" is copied literally.
    ScriptedSystemInfo::ram_size = "%s %n";
    EXPECT_EQ(vku::support_info_impl::support_info(),
              "Client Version:             2.3.0 Kv-41c\n"
              "Operating System:           TestOS\n"
              "  second line\n"
              "Number of CPU cores:        8\n"
              "CPU Info:                   \n"
              "Memory:                     %s %n\n");
}

TEST_F(ClientInfo, FailuresLeaveSupportInfo)
{
    // kThrow makes that query throw std::runtime_error; ram_size must then never be asked for.
    ScriptedSystemInfo::cpu_info = ScriptedSystemInfo::kThrow;
    EXPECT_THROW(vku::support_info_impl::support_info(), std::runtime_error);
    EXPECT_EQ(ScriptedSystemInfo::calls, (std::vector<std::string>{"os_name", "number_cpu_cores", "cpu_info"}))
        << "each fact is asked for just before its line";
}

}  // namespace
