/*
 * Checks that VersionNumber parse and string round-trip dotted numbers, refuse malformed text and
 * an empty part list, and that SystemInfo answers have the expected shape.
 */
#include "vku/util/system_info.hpp"
#include "vku/util/version_number.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

namespace {

using vku::util::SystemInfo;
using vku::util::VersionNumber;

TEST(VersionNumber, ParsesAndWritesDottedNumbers)
{
    // "4294967295", the largest 32-bit unsigned value, must still parse.
    for (const char* text : {"4", "4.7", "4.7.0.118263", "0.0.0.0", "4294967295"}) {
        EXPECT_EQ(VersionNumber::parse(text).string(), text);
    }
    EXPECT_EQ(VersionNumber().string(), "0");
}

TEST(VersionNumber, RefusesMalformedText)
{
    // Five parts, a sign, a space, a non-digit or a value past 32 bits must each throw
    // std::invalid_argument.
    for (const char* text : {"", ".", "4.", ".4", "4..7", "4.7.0.1.2", "v4", "4.x", "+4", "-4", "4 .7", "4294967296"}) {
        EXPECT_THROW(VersionNumber::parse(text), std::invalid_argument) << '"' << text << '"';
    }
    EXPECT_THROW(VersionNumber(std::vector<std::uint32_t>{}), std::invalid_argument);
}

// The answers come from the machine, so only their shape is known.
TEST(SystemInfo, AnswersFromTheOperatingSystem)
{
    EXPECT_FALSE(SystemInfo::os_name().empty());
    EXPECT_NE(SystemInfo::os_name(), "unknown");
    EXPECT_TRUE(std::regex_match(SystemInfo::number_cpu_cores(), std::regex("[1-9][0-9]*")))
        << SystemInfo::number_cpu_cores();
    EXPECT_FALSE(SystemInfo::cpu_info().empty());
    // The size must be written with one decimal in GiB, followed by the positive byte count in
    // parentheses.
    EXPECT_TRUE(std::regex_match(SystemInfo::ram_size(), std::regex("[0-9]+\\.[0-9] GiB \\([1-9][0-9]* bytes\\)")))
        << SystemInfo::ram_size();
    for (const std::string& text : {SystemInfo::os_name(), SystemInfo::cpu_info()}) {
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
}

}  // namespace
