// Reading the driver's report in the suites of the error-injection and PDU
// blocks.
#pragma once

#include "dravent/driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zelmar_test {

// The report entry of the block named `name`.
inline const nlohmann::ordered_json& BlockNamed(const dravent::RunResult& run, const std::string& name)
{
    for (const auto& block : run.report["blocks"])
        if (block["name"] == name) return block;
    throw std::runtime_error("no block " + name + " in the report");
}

// Option words after a size registration: the entry adds 0x2000 to the
// block's 0x280020 of a sizing that ran to its end.
inline constexpr std::uint32_t kFinishedOptions = 0x00282020;
inline constexpr std::uint32_t kUnfinishedOptions = 0x00002000;

// What one block of a model declared, and the error it ended with.
struct SizingCase {
    const char* block;
    const char* error;      // nullptr: none
    const char* errorStep;
    const char* inputs;     // the report's port records, as JSON
    const char* outputs;
    bool finished;          // the sizing ran to its end
};

// Checks `c` against the report; a finished sizing registers an integer
// work vector of `iwork` elements, an unfinished one keeps the preset 0.
inline void ExpectSizing(const dravent::RunResult& run, const SizingCase& c, int iwork)
{
    SCOPED_TRACE(c.block);
    const nlohmann::ordered_json& block = BlockNamed(run, c.block);
    using ojson = nlohmann::ordered_json;
    EXPECT_EQ(block["error"], c.error ? ojson(c.error) : ojson(nullptr));
    EXPECT_EQ(block["errorStep"], c.errorStep ? ojson(c.errorStep) : ojson(nullptr));
    EXPECT_EQ(block["inputs"], ojson::parse(c.inputs));
    EXPECT_EQ(block["outputs"], ojson::parse(c.outputs));
    EXPECT_EQ(block["sizes"][8], c.finished ? iwork : 0);
    EXPECT_EQ(block["options"], c.finished ? kFinishedOptions : kUnfinishedOptions);
}

} // namespace zelmar_test
