// Every fixed buffer of the plug-in fed far past its bound: block messages
// (1023 characters), records (8191), the entry's argument text (255) and the
// work-vector total message; counts, lengths and widths at the ends of the
// int and uint32 ranges; signal vectors at code generation when the signal
// count is larger than what the last sizing converted.
#include "plugin_fixture.h"

#include "dravent/block_structure.h"
#include "record_writers.h"

#include <climits>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zelmar_test {
namespace {

constexpr std::size_t kFarPast = 100000;
constexpr std::size_t kMessageLimit = 1023;
constexpr std::size_t kRecordLimit = 8191;

// "é" repeated: a cut at an odd byte count falls inside a character.
std::string TwoByteText(std::size_t characters)
{
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) text += "\xC3\xA9";
    return text;
}

class BoundsTest : public PluginTest {
protected:
    // A host block of `maskType` with the demo mask and `changes`, sized.
    dravent::HostBlock& Sized(double handle, const std::string& maskType, const Mask& changes = {})
    {
        auto& block = AddBlock(handle, maskType, DemoMask(maskType, changes), "kel", 0.01);
        EXPECT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, std::nullopt);
        return block;
    }
};

TEST_F(BoundsTest, ExecutionSystemMessagesAreCutAt1023)
{
    struct Case {
        const char* what;
        std::string text;
        bool atSampleTimes;
    };
    const Case cases[] = {
        {"sizing", "%s%n" + std::string(kFarPast, 'e'), false},
        {"sample times", std::string(kFarPast, 's') + "%d", true},
        {"sizing, two-byte characters", TwoByteText(kFarPast), false},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ZELMARConfig");
        Register(1.0, "rec");
        quillon::SetBlock(1.0, {std::string("ZELMARConfig"), "b", quillon::ExecSystem{c.text, "x", "kel"}});
        if (c.atSampleTimes) mdlInitializeSampleTimes(block.S());
        else mdlInitializeSizes(block.S());
        EXPECT_EQ(block.ErrorStatus(), c.text.substr(0, kMessageLimit)) << c.what;
        DeleteAllBlockObjects();
    }
}

TEST_F(BoundsTest, EntryArgumentTextIsCutAt255)
{
    const std::string start = "K-function name mismatch. Name in source is \"#define K_FUNCTION_NAME zelmar_blocks\", "
                              "whereas name of the K-function HVX file is \"";
    for (const std::string& name : {std::string(kFarPast, 'n'), TwoByteText(kFarPast), std::string(kFarPast, '%')}) {
        dravent::HostBlockOptions options;
        options.structureName = name;
        dravent::HostBlock block(std::move(options));
        EXPECT_EQ(dravent::RegisterSizes(hvxFunction, block).hostError, (start + name).substr(0, 255));
    }
}

TEST_F(BoundsTest, WorkVectorTotalMessageHoldsTheLongestNumbers)
{
    struct Case {
        const char* vect;
        int registered;
        int width;
        std::string message;
    };
    const auto message = [](const std::string& vect, const std::string& total, const std::string& registered) {
        return "Error in dvsWriteVGNWorkVect.  The total number of " + vect +
               "Defines written to the .vgn file (= " + total + "), should be equal to number of " + vect +
               " (= " + registered + "), registered in mdlInitializeSizes";
    };
    const Case cases[] = {
        {"PWork", INT_MIN, INT_MIN + 1, message("PWork", "-2147483647", "-2147483648")},
        {"RWork", INT_MAX, INT_MIN, message("RWork", "-2147483648", "2147483647")},
        {"IWork", INT_MIN, INT_MAX, message("IWork", "2147483647", "-2147483648")},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ErrorInjection");
        BlockStructure* S = block.S();
        SetNumIWork(S, c.registered);
        SetNumRWork(S, c.registered);
        SetNumPWork(S, c.registered);
        EXPECT_EQ(dvsWriteVGNWorkVect(S, c.vect, 1, {"Element", c.width}), 0) << c.vect;
        EXPECT_EQ(block.ErrorStatus(), c.message) << c.vect;
    }
}

TEST_F(BoundsTest, WorkVectorWidthsPastTheIntRangeAreRefused)
{
    struct Case {
        const char* what;
        int n;
        VgnArgs elements;
        std::size_t definitionsWritten;
    };
    const Case cases[] = {
        {"past the top", 2, {"A", INT_MAX, "B", 1}, 2},
        {"past the bottom", 2, {"A", INT_MIN, "B", -1}, 2},
        // Wrapped, this total would be 0 and match the registered length.
        {"once around", 3, {"A", INT_MAX, "B", INT_MAX, "C", 2}, 2},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ErrorInjection");
        SetNumIWork(block.S(), 0);
        EXPECT_EQ(dvsWriteVGNWorkVect(block.S(), "IWork", c.n, c.elements), 0) << c.what;
        EXPECT_EQ(block.ErrorStatus(), "Invalid arguments passed to dvsWriteVGNWorkVect") << c.what;
        std::size_t closed = 0;
        for (const auto& r : block.Records()) closed += r.kind == dravent::Record::Kind::Text && r.text == "}";
        EXPECT_EQ(closed, c.definitionsWritten) << c.what;
    }
}

// Each message of a class that carries a mask text, with that text far past
// the message buffer.
TEST_F(BoundsTest, EveryMessageWithMaskTextIsCutAt1023)
{
    const std::string text(kFarPast, 'q');
    const std::string conversion = "Error converting string " + text + " to uint32.";
    std::string ones;
    for (std::size_t i = 0; i < kFarPast / 2; ++i) ones += "1 ";
    struct Case {
        const char* maskType;
        const char* field;
        std::string value;
        std::string message;
    };
    const Case cases[] = {
        {"ZELMARSignalRead", "DataType", text, "Unsupported data type found: \"" + text + "\""},
        {"ZELMARSignalWrite", "DataType", text, "Unsupported data type found: \"" + text + "\""},
        {"FlexRayReadPDU", "PduLength", text, conversion},
        {"FlexRayWritePDU", "PduLength", text, conversion},
        {"FlexRayWritePDU", "PduLength", "4294967295" + text,
         "PDU length 4294967295 (value read 4294967295" + text + ") is more than the 2147483647 bytes a port can carry"},
        {"ReadFrameSignals", "NumberOfSignals", text, conversion},
        {"WriteFrameSignals", "FrameTiming", text,
         "Invalid frame timing type found (" + text + "). Expected values are 'event' or 'cyclic' or 'mixed'.\n"},
        {"ErrorInjection", "NumberOfSignals", text, conversion},
        {"FlexRayPackPDU", "SignalsDTypes", text,
         "Cannot convert following data type from string to Dravent data type identifier: " + text},
        {"FlexRayUnpackPDU", "SignalsOffsets", ones,
         "Error in Unpack PDU block: Mismatch in signal offsets string length: String read: " + ones +
             ", number of signals: 2, PDU label: BodyPdu_Rx\n"},
    };
    double handle = 1.0;
    for (const Case& c : cases) {
        const auto& block = Sized(handle++, c.maskType, {{c.field, c.value}});
        EXPECT_EQ(block.ErrorStatus(), c.message.substr(0, kMessageLimit)) << c.maskType << " " << c.field;
    }
}

// Every served class with a record text far past the record buffer: the
// record is refused with its length and no part of it is written. (What a
// class writes after a refused record is its own: WriteFrameSig writes its
// work vector and settings whatever the append returned.)
TEST_F(BoundsTest, EveryRecordPastTheBufferIsRefusedWhole)
{
    const std::string longFile(kFarPast, 'f');
    std::size_t count = 0;
    const MaskTypeEntry* table = MaskTypeTable(count);
    double handle = 1.0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!table[i].create) continue;
        const std::string maskType = table[i].name;
        auto& plain = Sized(handle++, maskType);
        ASSERT_FALSE(dravent::CallFlag(hvxFunction, plain, 119));
        ASSERT_FALSE(plain.ErrorStatus()) << maskType << ": " << *plain.ErrorStatus();
        ASSERT_FALSE(plain.Records().empty()) << maskType;
        const std::size_t length = plain.Records()[0].text.size() - DemoMask(maskType).at("QPLFile").size() +
                                   longFile.size();

        auto& huge = Sized(handle++, maskType, {{"QPLFile", longFile}});
        ASSERT_FALSE(dravent::CallFlag(hvxFunction, huge, 119));
        EXPECT_EQ(huge.ErrorStatus(), "Parameter record of " + std::to_string(length) +
                                          " characters exceeds the 8191 characters of the record buffer")
            << maskType;
        for (const auto& r : huge.Records())
            EXPECT_NE(r.text.rfind("ZELMARKFunParameters", 0), 0u) << maskType;
    }
}

// Signal counts and PDU lengths at the ends of the int and uint32 ranges:
// no signal port count is ever accepted for them (the host takes at most
// 65536 ports, so an accepted one has wrapped), and a block that sizes
// without an error has no port narrower than one element.
TEST_F(BoundsTest, CountsAndLengthsNearTwoToThe32NeverWrap)
{
    enum class Side { None, Inputs, Outputs };
    struct Case {
        const char* maskType;
        const char* field;
        Side signalSide;
    };
    const Case cases[] = {
        {"ReadFrameSignals", "NumberOfSignals", Side::Outputs},
        {"WriteFrameSignals", "NumberOfSignals", Side::Inputs},
        {"FlexRayPackPDU", "NumberOfSignals", Side::Inputs},
        {"FlexRayUnpackPDU", "NumberOfSignals", Side::Outputs},
        {"ErrorInjection", "NumberOfSignals", Side::None},
        {"FlexRayReadPDU", "PduLength", Side::None},
        {"FlexRayWritePDU", "PduLength", Side::None},
        {"FlexRayPackPDU", "PduLength", Side::None},
        {"FlexRayUnpackPDU", "PduLength", Side::None},
    };
    // A leading minus sign gives what the standard extraction makes of it.
    const char* const values[] = {"2147483647", "2147483648", "2147483649", "4294967294", "4294967295", "-1"};
    constexpr int kNeverSet = -7;
    for (const Case& c : cases) {
        for (const char* value : values) {
            const std::string what = std::string(c.maskType) + " " + c.field + " " + value;
            auto& block = AddBlock(1.0, c.maskType, DemoMask(c.maskType, {{c.field, value}}), "kel", 0.01);
            BlockStructure* S = block.S();
            S->sizes[dravent::kSizeInputPorts] = kNeverSet;
            S->sizes[dravent::kSizeOutputPorts] = kNeverSet;
            ASSERT_FALSE(dravent::RegisterSizes(hvxFunction, block).hostError) << what;
            if (c.signalSide == Side::Inputs) {
                EXPECT_EQ(GetInputPortCount(S), kNeverSet) << what;
            }
            if (c.signalSide == Side::Outputs) {
                EXPECT_EQ(GetOutputPortCount(S), kNeverSet) << what;
            }
            if (!block.ErrorStatus()) {
                for (const auto& port : block.InputPorts()) EXPECT_GE(port.width, 1) << what;
                for (const auto& port : block.OutputPorts()) EXPECT_GE(port.width, 1) << what;
            }
            DeleteAllBlockObjects();
        }
    }
}

// The PDU length becomes a port width, an int: 2147483647 is the longest
// PDU, and one more is refused with the length and the text read, before the
// PDU port gets a type or a width.
TEST_F(BoundsTest, PduLengthEndsAtTheTopOfTheIntRange)
{
    struct Case {
        const char* maskType;
        bool pduIsInput;
    };
    const Case cases[] = {
        {"FlexRayReadPDU", false},
        {"FlexRayWritePDU", true},
        {"FlexRayPackPDU", false},
        {"FlexRayUnpackPDU", true},
    };
    double handle = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskType);
        const auto& longest = Sized(handle++, c.maskType, {{"PduLength", "2147483647"}});
        EXPECT_EQ(longest.ErrorStatus(), std::nullopt);
        const int width = c.pduIsInput ? longest.InputPorts().at(0).width : longest.OutputPorts().at(0).width;
        EXPECT_EQ(width, INT_MAX);

        const auto& tooLong = Sized(handle++, c.maskType, {{"PduLength", "2147483648"}});
        EXPECT_EQ(tooLong.ErrorStatus(),
                  "PDU length 2147483648 (value read 2147483648) is more than the 2147483647 bytes a port can carry");
        const int unset = c.pduIsInput ? tooLong.InputPorts().at(0).width : tooLong.OutputPorts().at(0).width;
        EXPECT_EQ(unset, -1);
        DeleteAllBlockObjects();
    }
}

// A size registration from the command line declares its ports in host
// memory, which has no port limit: a signal count beyond what the host can
// allocate ends the call with the host's out-of-memory error (input a fuzzer
// found: the stand-in host aborted the process instead).
TEST_F(BoundsTest, CommandLineCountBeyondHostMemoryEndsTheCall)
{
    struct Case {
        const char* count;
        std::optional<std::string> hostError;
    };
    const Case cases[] = {
        {"2000000000", "Out of memory: the host cannot allocate 2000000000 blocks of 16 bytes"},
        {"4294967295", std::nullopt},  // a negative port count, which the structure refuses
        {"3", std::nullopt},
    };
    quillon::SetBlock(0.0, {std::string("FlexRayPackPDU"), "cli", quillon::ExecSystem{"", "fr_kel", "kel"}});
    for (const Case& c : cases) {
        dqvArray* inputs[6] = {dqvCreateDoubleMatrix(0, 0, dqvREAL), dqvCreateDoubleMatrix(0, 0, dqvREAL),
                               dqvCreateDoubleMatrix(0, 0, dqvREAL), dqvCreateDoubleScalar(0.0),
                               MakeMask(DemoMask("FlexRayPackPDU", {{"NumberOfSignals", c.count}})),
                               dqvCreateDoubleScalar(0.01)};
        const dqvArray* prhs[6] = {inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], inputs[5]};
        dqvArray* plhs[1] = {nullptr};
        EXPECT_EQ(quillon::CallEntry(hvxFunction, 1, plhs, 6, prhs), c.hostError) << c.count;
        EXPECT_EQ(plhs[0] != nullptr, !c.hostError) << c.count;
        dqvDestroyArray(plhs[0]);
        for (dqvArray* a : inputs) dqvDestroyArray(a);
        DeleteAllBlockObjects();
    }
}

// The signal vectors that a block keeps from its last sizing, written at code
// generation when the signal count is larger than they are: a sizing that
// stopped after the count was stored, or one in the sizes-only mode. Each
// vector goes out with at most its own elements, and those are the ones the
// earlier sizing converted.
TEST_F(BoundsTest, NoSignalVectorIsReadPastItsEndAtCodeGeneration)
{
    struct Case {
        const char* what;
        const char* maskType;
        Mask first;        // the sizing that converts the vectors (or, sizes only, does not)
        bool firstSizesOnly;
        Mask second;       // the sizing that stores a larger count and stops
        std::map<std::string, std::vector<double>> settings;  // what goes out per vector
    };
    const Case cases[] = {
        {"count larger than the indexes", "ErrorInjection", {}, false,
         {{"NumberOfSignals", "4294967295"}, {"SignalsIndexes", "20 21"}}, {{"SignalsIndexes", {20, 21}}}},
        {"indexes of an earlier sizing", "ReadFrameSignals",
         {{"AccessLevel", "Coded"}}, false,
         {{"AccessLevel", "Coded"}, {"NumberOfSignals", "5"}}, {{"SignalsIndexes", {10, 11, 12}}}},
        {"indexes of an earlier sizing", "WriteFrameSignals",
         {{"AccessLevel", "Coded"}}, false,
         {{"AccessLevel", "Coded"}, {"NumberOfSignals", "7"}}, {{"SignalsIndexes", {20, 21}}}},
        {"lists of an earlier sizing", "FlexRayPackPDU", {}, false, {{"NumberOfSignals", "6"}},
         {{"SignalsOffset", {0, 8, 24}}, {"SignalsEndianess", {0, 1, 0}}, {"SignalsDTypeSize", {1, 2, 1}}}},
        {"lists of an earlier sizing", "FlexRayUnpackPDU", {}, false, {{"NumberOfSignals", "40000"}},
         {{"SignalsOffset", {0, 16}}, {"SignalsEndianess", {1, 0}}, {"SignalsDTypeSize", {2, 1}}}},
        {"no lists after a sizes-only sizing", "FlexRayPackPDU", {}, true, {{"NumberOfSignals", "9"}},
         {{"SignalsOffset", {}}, {"SignalsEndianess", {}}, {"SignalsDTypeSize", {}}}},
        // A complete second sizing rebuilds the element sizes from empty.
        {"element sizes of the last sizing", "FlexRayUnpackPDU", {}, false, {{"SignalsDTypes", "int32 uint8"}},
         {{"SignalsOffset", {0, 16}}, {"SignalsEndianess", {1, 0}}, {"SignalsDTypeSize", {4, 1}}}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.maskType) + ", " + c.what;
        // Two host blocks under one handle: the object, and its vectors, carry over.
        auto& first = AddBlock(1.0, c.maskType, DemoMask(c.maskType, c.first), "kel", 0.01);
        if (c.firstSizesOnly) {
            dravent::HostBlockOptions sizesOnly;
            sizesOnly.handle = 1.0;
            sizesOnly.simulationMode = 1;
            auto fields = DemoMask(c.maskType, c.first);
            sizesOnly.dialogParams = {MakeMask(fields), dqvCreateDoubleScalar(0.01)};
            blocks_.push_back(std::make_unique<dravent::HostBlock>(std::move(sizesOnly)));
        }
        dravent::HostBlock& sizedFirst = c.firstSizesOnly ? *blocks_.back() : first;
        ASSERT_FALSE(dravent::RegisterSizes(hvxFunction, sizedFirst).hostError) << what;
        ASSERT_FALSE(sizedFirst.ErrorStatus()) << what << ": " << *sizedFirst.ErrorStatus();

        auto& second = AddBlock(1.0, c.maskType, DemoMask(c.maskType, c.second), "kel", 0.01);
        ASSERT_FALSE(dravent::RegisterSizes(hvxFunction, second).hostError) << what;
        ASSERT_FALSE(dravent::CallFlag(hvxFunction, second, 119)) << what;

        std::map<std::string, std::vector<double>> written;
        for (const auto& r : second.Records())
            if (r.kind == dravent::Record::Kind::Value && r.code == 7) written[r.name] = r.numbers;
        EXPECT_EQ(written, c.settings) << what;
        DeleteAllBlockObjects();
    }
}

// Every served class with every mask text of the demo model replaced by a
// huge text: whatever it reports stays within the message buffer, whatever
// it writes within the record buffer. The sanitizer build also sees that
// nothing is written past either.
TEST_F(BoundsTest, EveryServedClassHoldsItsBuffersAgainstHugeMaskTexts)
{
    // Three record buffers long: far past both bounds.
    const std::size_t length = 3 * (kRecordLimit + 1);
    const std::string fillers[] = {std::string(length, 'x'), std::string(length, '9'), TwoByteText(length / 2),
                                   std::string(length, '%'), "1 " + std::string(length, '7')};
    std::size_t count = 0;
    const MaskTypeEntry* table = MaskTypeTable(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!table[i].create) continue;
        const Mask mask = DemoMask(table[i].name);
        for (const std::string& filler : fillers) {
            for (const bool keepMaskType : {true, false}) {
                nlohmann::json huge = mask;
                for (auto& [field, value] : huge.items())
                    if (!keepMaskType || field != "MaskType") value = filler;
                const nlohmann::json model = {
                    {"blocks", {{{"name", "B"}, {"maskType", table[i].name}, {"mask", huge}, {"sampleTime", 0.01}}}}};
                dravent::DriverOptions options;
                options.entry = &hvxFunction;
                const auto result = dravent::RunModel(model, options);
                ASSERT_NE(result.exitCode, 2) << result.error;
                const auto& block = result.report["blocks"][0];
                const std::string what = std::string(table[i].name) + " filled with " + filler.substr(0, 4);
                if (block["error"].is_string()) {
                    EXPECT_LE(block["error"].get<std::string>().size(), kMessageLimit) << what;
                }
                for (const auto& record : block["records"]) {
                    if (record.contains("text")) {
                        EXPECT_LE(record["text"].get<std::string>().size(), kRecordLimit) << what;
                    }
                }
                DeleteAllBlockObjects();
            }
        }
    }
}

// Runs dravent-sim's command line in this process on `model`; returns its
// exit status and what it printed.
int RunDriverMain(const nlohmann::json& model, const std::vector<std::string>& flags, std::string& printed)
{
    const std::string path = ::testing::TempDir() + "bounds_model.json";
    std::ofstream(path) << model.dump();
    std::vector<std::string> args{"dravent-sim"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"--plugin", ZELMAR_PLUGIN_PATH, path});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out;
    std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
    const int status = dravent::DriverMain(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(previous);
    printed = out.str();
    return status;
}

// A message cut at 1023 bytes inside a two-byte character (input a fuzzer
// found: the driver's report threw on the incomplete character and the
// driver ended without a report).
TEST_F(BoundsTest, MessageCutInsideACharacterIsStillReported)
{
    const std::string text = TwoByteText(600);
    const nlohmann::json model = {
        {"execSystem", {{"error", text}, {"execSys", "x"}, {"sysType", "kel"}}},
        {"blocks", {{{"name", "Config"}, {"mask", {{"MaskType", "ZELMARConfig"}}}}}}};
    // The 1023 bytes end with the first byte of a character, which the report replaces.
    const std::string reported = TwoByteText(511) + "\xEF\xBF\xBD";

    std::string printed;
    ASSERT_EQ(RunDriverMain(model, {"--json"}, printed), 1);
    const auto report = nlohmann::json::parse(printed);
    EXPECT_EQ(report["blocks"][0]["error"], reported);
    ASSERT_EQ(RunDriverMain(model, {}, printed), 1);
    EXPECT_NE(printed.find(reported), std::string::npos);
}

} // namespace
} // namespace zelmar_test
