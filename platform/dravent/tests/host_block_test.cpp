// Host block structures, their sink and the entry calls.
#include "dravent/host.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using dravent::HostBlock;
using dravent::HostBlockOptions;
using dravent::Record;

// Builds options with the fixed handle 4.25 and path "model/Block", plus `count` dialog parameters
// whose scalar value equals their index. For example, WithParams(2) gives parameters 0.0 and 1.0,
// so a test can read parameter i and expect i.
HostBlockOptions WithParams(int count)
{
    HostBlockOptions o;
    o.handle = 4.25;
    o.path = "model/Block";
    for (int i = 0; i < count; ++i) o.dialogParams.push_back(dqvCreateDoubleScalar(i));
    return o;
}

// Checks what a block made from plain options exposes. The root pointer refers back to the
// structure itself, and every size slot starts at 0.
TEST(HostBlockTest, StructureBasics)
{
    HostBlock b(WithParams(2));
    BlockStructure* S = b.S();
    EXPECT_STREQ(GetStructureName(S), "zelmar_blocks");
    EXPECT_STREQ(GetBlockPath(S), "model/Block");
    EXPECT_EQ(S->root, S);
    EXPECT_EQ(GetSimulationMode(S), 0);
    EXPECT_TRUE(HasHostEntry(S));
    EXPECT_EQ(GetBlockHandle(S), 4.25);
    EXPECT_EQ(GetNumDialogParams(S), 2);
    EXPECT_EQ(dqvGetScalar(GetDialogParam(S, 1)), 1.0);
    // Index 2 is one past the last of two parameters, so the accessor must answer null rather than
    // read past the list.
    EXPECT_EQ(GetDialogParam(S, 2), nullptr);
    for (int i = 0; i < dravent::kNumSizes; ++i) EXPECT_EQ(S->sizes[i], 0) << i;
    EXPECT_FALSE(b.ErrorStatus());
}

// Each service switched off in the options must be observable on the structure; the handle is not
// set here, and 0.0 is expected.
TEST(HostBlockTest, OptionsTurnServicesOff)
{
    HostBlockOptions o;
    o.simulationMode = 1;
    o.genericFunction = false;
    o.registerCount = false;
    o.hostEntry = false;
    o.structureName = "other";
    HostBlock b(std::move(o));
    BlockStructure* S = b.S();
    EXPECT_EQ(GetSimulationMode(S), 1);
    EXPECT_FALSE(HasGenericFunction(S));
    EXPECT_EQ(GetBlockHandle(S), 0.0);
    EXPECT_EQ(S->registerCount, nullptr);
    // With no register-count function the pointer is null, yet RegisterCount must still return;
    // the empty log shows the call was dropped rather than forwarded.
    RegisterCount(S, 3);
    EXPECT_TRUE(b.RegisterCountCalls().empty());
    EXPECT_FALSE(HasHostEntry(S));
    EXPECT_STREQ(GetStructureName(S), "other");
}

// The reference carries the structure's address as two signed 32-bit halves.
TEST(HostBlockTest, StructureReferencePointsAtTheStructure)
{
    HostBlock b(WithParams(0));
    const dqvArray* ref = b.StructureReference();
    // The reference is a 3-by-1 array holding the low half of the address, then the high half,
    // then a fixed third element.
    ASSERT_EQ(ref->get_dimensions()[0], 3u);
    ASSERT_EQ(dqvGetN(ref), 1u);
    const auto* d = static_cast<const double*>(ref->get_pdata());
    // Each half must be an integral double inside the int32 range, so the int32 round trip below
    // is exact.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(d[i], std::trunc(d[i]));
        EXPECT_GE(d[i], static_cast<double>(INT32_MIN));
        EXPECT_LE(d[i], static_cast<double>(INT32_MAX));
    }
    // Converting through int32 first and then uint32 recovers the bit pattern of a half stored as
    // a negative number. For example, a low half 0xFFFFFFF0 arrives as -16.0, becomes int32 -16,
    // then uint32 0xFFFFFFF0.
    const auto low = static_cast<std::uint32_t>(static_cast<std::int32_t>(d[0]));
    const auto high = static_cast<std::uint32_t>(static_cast<std::int32_t>(d[1]));
    // Joining high << 32 with low must reproduce the structure's address.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.S()), static_cast<std::uintptr_t>((std::uint64_t{high} << 32) | low));
    EXPECT_EQ(d[2], 8480229.0);
}

// Registering a count creates fresh records with width and data type -1, meaning unset, and
// feedthrough and flags 0. The setters then change only the indexed record.
TEST(HostBlockTest, NewPortRecordsStartUnset)
{
    HostBlock b(WithParams(0));
    BlockStructure* S = b.S();
    ASSERT_TRUE(SetInputPortCount(S, 3));
    ASSERT_TRUE(SetOutputPortCount(S, 2));
    EXPECT_EQ(GetInputPortCount(S), 3);
    EXPECT_EQ(GetOutputPortCount(S), 2);
    ASSERT_EQ(b.InputPorts().size(), 3u);
    for (const auto& p : b.InputPorts()) {
        EXPECT_EQ(p.width, -1);
        EXPECT_EQ(p.dataType, -1);
        EXPECT_EQ(p.directFeedthrough, 0);
        EXPECT_EQ(p.flags, 0u);
    }
    for (const auto& p : b.OutputPorts()) {
        EXPECT_EQ(p.width, -1);
        EXPECT_EQ(p.dataType, -1);
    }
    // A width of 0 is a real value and must stay distinct from the unset -1.
    SetInputPortWidth(S, 1, 0);
    SetInputPortFlag(S, 1, 0x20);
    SetOutputPortDataType(S, 1, 7);
    EXPECT_EQ(b.ErrorStatus(), std::nullopt);
    EXPECT_EQ(b.InputPorts()[1].width, 0);
    EXPECT_EQ(b.InputPorts()[1].flags, 0x20u);
    EXPECT_EQ(b.OutputPorts()[1].dataType, 7);

    // A new registration starts over with unset records; 0 makes none.
    ASSERT_TRUE(SetInputPortCount(S, 2));
    EXPECT_EQ(b.InputPorts()[1].width, -1);
    ASSERT_TRUE(SetOutputPortCount(S, 0));
    // A count of 0 leaves the output pointer null rather than pointing at an empty array.
    EXPECT_EQ(S->outputPorts, nullptr);
    EXPECT_EQ(GetOutputPortCount(S), 0);
}

// A refused count changes no port and sets the host's own error, naming the
// count and the range.
TEST(HostBlockTest, RefusedPortCountsAreTheHostsError)
{
    HostBlockOptions o;
    // With maxPortCount 4, accepted counts are 0 through 4, both inclusive, as the checks after
    // the loop confirm.
    o.maxPortCount = 4;
    o.path = "model/Pack PDU";
    HostBlock b(std::move(o));
    BlockStructure* S = b.S();
    // A valid registration is made first, so each refusal below can be shown to leave it in place.
    ASSERT_TRUE(SetInputPortCount(S, 2));
    ASSERT_TRUE(SetOutputPortCount(S, 1));
    ASSERT_EQ(b.ErrorStatus(), std::nullopt);
    struct Case {
        int count;
        const char* inputError;
        const char* outputError;
    };
    const Case cases[] = {
        {-1, "Block 'model/Pack PDU' asks for -1 input ports; this host allows 0 to 4",
         "Block 'model/Pack PDU' asks for -1 output ports; this host allows 0 to 4"},
        {INT_MIN, "Block 'model/Pack PDU' asks for -2147483648 input ports; this host allows 0 to 4",
         "Block 'model/Pack PDU' asks for -2147483648 output ports; this host allows 0 to 4"},
        {5, "Block 'model/Pack PDU' asks for 5 input ports; this host allows 0 to 4",
         "Block 'model/Pack PDU' asks for 5 output ports; this host allows 0 to 4"},
        {INT_MAX, "Block 'model/Pack PDU' asks for 2147483647 input ports; this host allows 0 to 4",
         "Block 'model/Pack PDU' asks for 2147483647 output ports; this host allows 0 to 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The error is cleared per case so that only this case's messages are compared; the output
        // call's message replaces the input call's.
        b.ClearErrorStatus();
        EXPECT_FALSE(SetInputPortCount(S, c.count));
        EXPECT_EQ(b.ErrorStatus(), c.inputError);
        EXPECT_FALSE(SetOutputPortCount(S, c.count));
        EXPECT_EQ(b.ErrorStatus(), c.outputError);
        // The counts 2 and 1 survive every refusal, and the structure still points at the same
        // record storage, so refused counts never reallocate.
        EXPECT_EQ(GetInputPortCount(S), 2);
        EXPECT_EQ(GetOutputPortCount(S), 1);
        EXPECT_EQ(b.InputPorts().size(), 2u);
        EXPECT_EQ(S->inputPorts, b.InputPorts().data());
    }
    b.ClearErrorStatus();
    // Both ends of the range are accepted: 4 input ports and 0 output ports.
    EXPECT_TRUE(SetInputPortCount(S, 4));
    EXPECT_TRUE(SetOutputPortCount(S, 0));
    EXPECT_EQ(b.ErrorStatus(), std::nullopt);
    EXPECT_EQ(GetFlags(S), 0u);
}

// The six port operations, each on one side of the block.
struct PortOperationCase {
    const char* name;
    bool input;
    void (*call)(BlockStructure* S, int port);
};
// Every lambda writes a value (5, 1 or 0x20) that differs from the unset state, so InputsUnset or
// OutputsUnset turns false after a successful write.
const PortOperationCase kPortOperations[] = {
    {"SetInputPortWidth", true, [](BlockStructure* S, int port) { SetInputPortWidth(S, port, 5); }},
    {"SetOutputPortWidth", false, [](BlockStructure* S, int port) { SetOutputPortWidth(S, port, 5); }},
    {"SetInputPortDataType", true, [](BlockStructure* S, int port) { SetInputPortDataType(S, port, 5); }},
    {"SetOutputPortDataType", false, [](BlockStructure* S, int port) { SetOutputPortDataType(S, port, 5); }},
    {"SetInputPortDirectFeedthrough", true,
     [](BlockStructure* S, int port) { SetInputPortDirectFeedthrough(S, port, 1); }},
    {"SetInputPortFlag", true, [](BlockStructure* S, int port) { SetInputPortFlag(S, port, 0x20); }},
};

// Whether every port record still holds what a new registration put there.
bool InputsUnset(const std::vector<dravent::InputPortRecord>& ports)
{
    // Returns false at the first record with any field changed; an empty list counts as unset.
    for (const auto& p : ports)
        if (p.width != -1 || p.dataType != -1 || p.directFeedthrough != 0 || p.flags != 0) return false;
    return true;
}
bool OutputsUnset(const std::vector<dravent::OutputPortRecord>& ports)
{
    // Output records carry only width and data type, so only those two fields are compared with
    // -1.
    for (const auto& p : ports)
        if (p.width != -1 || p.dataType != -1) return false;
    return true;
}

// A port index at or past the declared count, or negative, is the block's
// fault: the host sets the block's error naming the operation, the index and
// the count, and touches no record. The last declared port is taken.
TEST(HostBlockTest, PortOutsideTheDeclaredCountIsTheBlocksError)
{
    for (const PortOperationCase& op : kPortOperations) {
        // Counts 1 and 3 cover both the singular "port" and the plural "ports" wording.
        for (const int count : {1, 3}) {
            const char* side = op.input ? "input" : "output";
            const std::string declared =
                "; the block declared " + std::to_string(count) + " " + side + (count == 1 ? " port" : " ports");
            // Indices at the count, one past it, -1 and both int extremes; the extremes check that
            // the message prints the full index, such as -2147483648.
            for (const int port : {count, count + 1, -1, INT_MIN, INT_MAX}) {
                SCOPED_TRACE(std::string(op.name) + " port " + std::to_string(port) + " of " + std::to_string(count));
                // A fresh block per index keeps a write made in one iteration from affecting the
                // next.
                HostBlock b(WithParams(0));
                BlockStructure* S = b.S();
                ASSERT_TRUE(SetInputPortCount(S, count));
                ASSERT_TRUE(SetOutputPortCount(S, count));
                op.call(S, port);
                // For example, SetInputPortWidth at port 3 of count 3 must read
                // "SetInputPortWidth: input port 3 does not exist; the block declared 3 input
                // ports".
                EXPECT_EQ(b.ErrorStatus(), std::string(op.name) + ": " + side + " port " + std::to_string(port) +
                                               " does not exist" + declared);
                // Setting the error must also clear the model's no-error bit.
                EXPECT_EQ(S->modelInfo->flags & dravent::kModelFlagNoError, 0u);
                EXPECT_TRUE(InputsUnset(b.InputPorts()));
                EXPECT_TRUE(OutputsUnset(b.OutputPorts()));
            }
            // In the positive control, the last valid index, count - 1, is accepted and changes
            // that side's records, so the refusals above are not a check that refuses everything.
            HostBlock b(WithParams(0));
            BlockStructure* S = b.S();
            ASSERT_TRUE(SetInputPortCount(S, count));
            ASSERT_TRUE(SetOutputPortCount(S, count));
            op.call(S, count - 1);
            EXPECT_EQ(b.ErrorStatus(), std::nullopt) << op.name;
            EXPECT_FALSE(op.input ? InputsUnset(b.InputPorts()) : OutputsUnset(b.OutputPorts())) << op.name;
        }
    }
}

// A side without ports has no port 0, also after a count of 0 replaced an
// earlier one.
TEST(HostBlockTest, PortOfASideWithoutPortsIsTheBlocksError)
{
    HostBlock b(WithParams(0));
    BlockStructure* S = b.S();
    // No count has been registered yet, so the output side declares 0 ports and even index 0 is
    // refused.
    SetOutputPortDataType(S, 0, 3);
    EXPECT_EQ(b.ErrorStatus(), "SetOutputPortDataType: output port 0 does not exist; the block declared 0 output ports");
    ASSERT_TRUE(SetInputPortCount(S, 2));
    // Registering 0 after 2 must lower the declared count to 0, so records from the earlier
    // registration are no longer reachable.
    ASSERT_TRUE(SetInputPortCount(S, 0));
    SetInputPortFlag(S, 0, 0x20);
    EXPECT_EQ(b.ErrorStatus(), "SetInputPortFlag: input port 0 does not exist; the block declared 0 input ports");
}

// A structure whose host offers no port-fault function, as the plug-in's
// zero-filled stand-alone structure: the operation's constant text becomes
// the error, and nothing is written past the records.
TEST(HostBlockTest, StructureWithoutPortFaultFunctionGetsTheFixedText)
{
    for (const PortOperationCase& op : kPortOperations) {
        SCOPED_TRACE(op.name);
        // The structure is built by hand and zero-initialized, with only root, model info, records
        // and sizes set, so no port-fault function is present.
        dravent::ModelInfo model{};
        BlockStructure s{};
        // Root points at the structure itself, so the error is stored on this structure.
        s.root = &s;
        s.modelInfo = &model;
        // Two records declared, a third that must stay untouched behind them.
        dravent::InputPortRecord inputs[3] = {};
        dravent::OutputPortRecord outputs[3] = {};
        s.inputPorts = inputs;
        s.outputPorts = outputs;
        // With a declared count of 2, index 2 is one past the last declared record while still
        // inside the three-element arrays.
        s.sizes[dravent::kSizeInputPorts] = s.sizes[dravent::kSizeOutputPorts] = 2;
        // The two indices cover the far side of the range and the negative side.
        for (const int port : {2, -1}) {
            // The error is reset before each call, so "(none)" in the output shows that this call
            // set nothing.
            s.errorStatus = nullptr;
            op.call(&s, port);
            EXPECT_EQ(std::string(s.errorStatus ? s.errorStatus : "(none)"),
                      std::string(op.name) + ": the " + (op.input ? "input" : "output") + " port does not exist");
        }
        // The third records stay zero, which shows the refused index wrote nothing behind the
        // declared ones.
        EXPECT_EQ(inputs[2].width, 0);
        EXPECT_EQ(inputs[2].dataType, 0);
        EXPECT_EQ(inputs[2].directFeedthrough, 0);
        EXPECT_EQ(inputs[2].flags, 0u);
        EXPECT_EQ(outputs[2].width, 0);
        EXPECT_EQ(outputs[2].dataType, 0);
        // Without model information too.
        s.modelInfo = nullptr;
        s.errorStatus = nullptr;
        op.call(&s, 2);
        EXPECT_NE(s.errorStatus, nullptr);
    }
}

TEST(HostBlockTest, DialogParamAttributeWords)
{
    HostBlock b(WithParams(3));
    BlockStructure* S = b.S();
    // Every dialog parameter starts with an attribute word equal to kDialogParamTunable.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.DialogParamAttribute(i), dravent::kDialogParamTunable);
    // An unrelated bit 0x100 is added to parameter 2 to show that clearing the tunable flag
    // changes only its own bit.
    S->dialogParamAttributes[2] |= 0x100;
    for (int i = 0; i < 3; ++i) SetDialogParamTunable(S, i, false);
    // Clearing the flag leaves 0x1 behind, so kDialogParamTunable holds 0x1 plus the tunable bit.
    // On parameter 2, 0x106 would end as 0x101 by the same rule.
    EXPECT_EQ(b.DialogParamAttribute(0), 0x1u);
    EXPECT_EQ(b.DialogParamAttribute(2), 0x101u);
    // Index 3 is past the three parameters, and the accessor answers 0 for it.
    EXPECT_EQ(b.DialogParamAttribute(3), 0u);
    EXPECT_EQ(b.ErrorStatus(), std::nullopt);

    // A parameter outside the count is the block's error; no word changes,
    // also where a word lies behind the count.
    S->numDialogParams = 2;
    S->dialogParamAttributes[2] = 0x106;
    for (const int index : {2, -1}) {
        b.ClearErrorStatus();
        SetDialogParamTunable(S, index, false);
        EXPECT_EQ(b.ErrorStatus(), "SetDialogParamTunable: the dialog parameter does not exist") << index;
        EXPECT_EQ(b.DialogParamAttribute(2), 0x106u) << index;
    }
    // The count is restored to match the three parameters the block was made with.
    S->numDialogParams = 3;

    HostBlock none(WithParams(0));
    // A block with no parameters has no attribute array at all.
    EXPECT_EQ(none.S()->dialogParamAttributes, nullptr);
    // For the test to pass, the call must return without reading through the null array.
    SetDialogParamTunable(none.S(), 0, false);
}

TEST(HostBlockTest, GenericFunctionAndCountRegistration)
{
    HostBlock b(WithParams(0));
    BlockStructure* S = b.S();
    EXPECT_EQ(GetBlockHandle(S), 4.25);
    CallGenericFunction(S, dravent::kGenericRegistration, 1, nullptr);
    CallGenericFunction(S, 99, -3, nullptr);
    // GenericCalls logs (code, argument) pairs in call order; kGenericRegistration appears as 280.
    // An unknown code 99 and a negative argument are logged unchanged.
    EXPECT_EQ(b.GenericCalls(), (std::vector<std::pair<int, int>>{{280, 1}, {99, -3}}));
    RegisterCount(S, 7);
    RegisterCount(S, 0);
    // RegisterCount calls are logged in order, including a count of 0.
    EXPECT_EQ(b.RegisterCountCalls(), (std::vector<int>{7, 0}));
}

TEST(HostBlockTest, SampleTimesTellUnsetFromNaN)
{
    HostBlock b(WithParams(0));
    BlockStructure* S = b.S();
    // Each time keeps a set flag apart from its value, so a stored NaN differs from never set.
    EXPECT_FALSE(b.SampleTimeSet());
    EXPECT_FALSE(b.OffsetTimeSet());
    // NaN is stored as given and still marks the sample time as set.
    SetSampleTime(S, 0, std::numeric_limits<double>::quiet_NaN());
    SetSampleTime(S, 1, 5.0);   // only index 0 exists
    EXPECT_TRUE(b.SampleTimeSet());
    EXPECT_TRUE(std::isnan(b.SampleTime()));
    EXPECT_FALSE(b.OffsetTimeSet());
    // An offset of 0.0 counts as set, even though 0.0 is also a plain default value.
    SetOffsetTime(S, 0, 0.0);
    EXPECT_TRUE(b.OffsetTimeSet());
    EXPECT_EQ(b.OffsetTime(), 0.0);
}

TEST(HostBlockTest, ErrorStatusLandsOnTheRoot)
{
    HostBlock b(WithParams(0));
    BlockStructure* S = b.S();
    // The model's no-error bit is set while no error is stored. Setting an error clears it, and
    // ClearErrorStatus sets it again.
    EXPECT_NE(S->modelInfo->flags & dravent::kModelFlagNoError, 0u);
    SetErrorStatus(S, "broken");
    EXPECT_EQ(b.ErrorStatus(), std::optional<std::string>("broken"));
    EXPECT_EQ(S->modelInfo->flags & dravent::kModelFlagNoError, 0u);
    b.ClearErrorStatus();
    EXPECT_FALSE(b.ErrorStatus());
    EXPECT_NE(S->modelInfo->flags & dravent::kModelFlagNoError, 0u);
}

// ---- the code-generation sink --------------------------------------------------

TEST(SinkTest, TextWriterAcceptsUnlessRefused)
{
    HostBlock b(WithParams(0));
    EXPECT_EQ(RecordTextWriter(b.S(), "A {\n"), 1);
    // Refusing records affects only text writes; the typed value write below is still accepted and
    // answers 1.
    b.SetAcceptRecords(false);
    EXPECT_EQ(RecordTextWriter(b.S(), "refused"), 0);
    EXPECT_EQ(RecordValueWriter(b.S(), 1, "Name", "typed values still go", 0, 1, 1), 1);
    b.SetAcceptRecords(true);
    // A null text is accepted and recorded as an empty string.
    EXPECT_EQ(RecordTextWriter(b.S(), nullptr), 1);
    // The refused text left no record, so three remain in write order.
    ASSERT_EQ(b.Records().size(), 3u);
    EXPECT_EQ(b.Records()[0].kind, Record::Kind::Text);
    EXPECT_EQ(b.Records()[0].text, "A {\n");
    EXPECT_EQ(b.Records()[1].kind, Record::Kind::Value);
    EXPECT_EQ(b.Records()[2].text, "");
}

// Writes are counted over every kind; a named write answers as told, also a
// text the sink would refuse, and is kept unless it answers 0.
TEST(SinkTest, NamedWritesAnswerAsTold)
{
    HostBlockOptions o = WithParams(0);
    o.acceptRecords = false;
    // writeResults maps write numbers, counted from 1 over all kinds, to answers. Write 1 is
    // refused (0); write 2 answers 5 and is kept; write 3 answers 0 and is dropped; write 4
    // defaults to 1; write 5 answers -1 and is kept despite the refusal; write 6 is refused.
    o.writeResults = {{2, 5}, {3, 0}, {5, -1}};
    HostBlock b(std::move(o));
    const std::int32_t v = 7;
    EXPECT_EQ(RecordTextWriter(b.S(), "refused"), 0);
    EXPECT_EQ(RecordValueWriter(b.S(), 6, "Two", &v, 6, 1, 1), 5);
    EXPECT_EQ(RecordParameterWriter(b.S(), 7, "Three", "t", &v, 6, 1, 1), 0);
    EXPECT_EQ(RecordValueWriter(b.S(), 6, "Four", &v, 6, 1, 1), 1);
    EXPECT_EQ(RecordTextWriter(b.S(), "five"), -1);
    EXPECT_EQ(RecordTextWriter(b.S(), "six"), 0);
    ASSERT_EQ(b.Records().size(), 3u);
    EXPECT_EQ(b.Records()[0].name, "Two");
    EXPECT_EQ(b.Records()[1].name, "Four");
    EXPECT_EQ(b.Records()[2].text, "five");
}

// Every element type, read from its own representation (column-major).
TEST(SinkTest, ElementsReadAsTheirDataType)
{
    // Each array holds its type's extremes, so widening to double is checked for sign and range.
    const double f64[] = {-1.5, 1e300};
    const float f32[] = {0.25f, -3.0f};
    const std::int8_t i8[] = {-128, 127};
    const std::uint8_t u8[] = {0, 255};
    const std::int16_t i16[] = {-32768, 32767};
    const std::uint16_t u16[] = {0, 65535};
    const std::int32_t i32[] = {INT32_MIN, INT32_MAX};
    const std::uint32_t u32[] = {0, 4294967295u};
    const std::uint8_t b8[] = {1, 0};
    struct Case {
        int dataType;
        const void* data;
        std::vector<double> want;
    } cases[] = {
        {0, f64, {-1.5, 1e300}},         {1, f32, {0.25, -3.0}},           {2, i8, {-128, 127}},
        {3, u8, {0, 255}},               {4, i16, {-32768, 32767}},        {5, u16, {0, 65535}},
        {6, i32, {INT32_MIN, INT32_MAX}}, {7, u32, {0, 4294967295.0}},      {8, b8, {1, 0}},
        {12, u8, {}},                    // unknown type: nothing read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataType);
        HostBlock b(WithParams(0));
        // The same two elements are written as 2-by-1 and 1-by-2; both shapes must give the same
        // numbers in column-major order.
        ASSERT_EQ(RecordValueWriter(b.S(), 7, "V", c.data, c.dataType, 2, 1), 1);
        ASSERT_EQ(RecordValueWriter(b.S(), 8, "M", c.data, c.dataType, 1, 2), 1);
        for (const Record& r : b.Records()) {
            EXPECT_EQ(r.dataType, c.dataType);
            // For data type 12 no element is read, so the expected list is empty while the data
            // type is still recorded.
            EXPECT_EQ(r.numbers, c.want);
        }
    }
}

TEST(SinkTest, EachCodeKeepsItsValue)
{
    // The null entry in the list must come out as an empty string, as the code 2 case expects.
    const char* list[] = {"x", nullptr, "z"};
    const double d[] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    const std::int32_t i[] = {7, 8};
    const std::uint16_t second[] = {9, 10};
    const std::uint16_t first[] = {11, 12};
    // A ValuePair holds the first and second part pointers. The numbers come from the first part
    // and secondPart from the second. firstOnly has no second pointer, and its case has no second
    // part.
    const dravent::ValuePair pair{first, second};
    const dravent::ValuePair firstOnly{first, nullptr};
    // Zero or negative rows give no elements. In the cases, code 9 yields a second part with type
    // 5 | 0x10000 and a full pair, and code 10 yields one with type 5.
    struct Case {
        int code;
        const void* value;
        int dataType, rows, cols;
        std::vector<std::string> texts;
        std::vector<double> numbers;
        std::vector<double> second;
        bool hasSecond;
    } cases[] = {
        {0, "text", 0, 1, 1, {"text"}, {}, {}, false},
        {1, "", 0, 1, 1, {""}, {}, {}, false},
        {1, nullptr, 0, 1, 1, {}, {}, {}, false},
        {2, list, 0, 3, 1, {"x", "", "z"}, {}, {}, false},
        {2, list, 0, 0, 1, {}, {}, {}, false},
        {3, d, 0, 1, 1, {}, {1.0}, {}, false},
        {4, d, 0, 3, 1, {}, {1.0, 2.0, 3.0}, {}, false},
        {5, d, 0, 2, 3, {}, {1, 2, 3, 4, 5, 6}, {}, false},
        {5, nullptr, 0, 0, 0, {}, {}, {}, false},
        {6, i, 6, 1, 1, {}, {7}, {}, false},
        {7, nullptr, 6, 0, 1, {}, {}, {}, false},
        {7, nullptr, 6, 2, 1, {}, {}, {}, false},     // nothing to copy, nothing read
        {8, i, 6, 1, 2, {}, {7, 8}, {}, false},
        {8, i, 6, -1, 2, {}, {}, {}, false},
        {9, &pair, 5 | 0x10000, 2, 1, {}, {11, 12}, {9, 10}, true},
        {9, &firstOnly, 5, 2, 1, {}, {11, 12}, {}, false},
        {10, &pair, 5, 1, 2, {}, {11, 12}, {9, 10}, true},
        {10, nullptr, 5, 1, 2, {}, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " rows " + std::to_string(c.rows));
        HostBlock b(WithParams(0));
        // The value writer and the parameter writer get identical inputs, and the loop below
        // requires identical decoded payloads; only kind, name and tag differ.
        ASSERT_EQ(RecordValueWriter(b.S(), c.code, "N", c.value, c.dataType, c.rows, c.cols), 1);
        ASSERT_EQ(RecordParameterWriter(b.S(), c.code, "P", "tag", c.value, c.dataType, c.rows, c.cols), 1);
        ASSERT_EQ(b.Records().size(), 2u);
        for (const Record& r : b.Records()) {
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.rows, c.rows);
            EXPECT_EQ(r.cols, c.cols);
            EXPECT_EQ(r.texts, c.texts);
            EXPECT_EQ(r.numbers, c.numbers);
            EXPECT_EQ(r.secondPart, c.second);
            EXPECT_EQ(r.hasSecondPart, c.hasSecond);
        }
        EXPECT_EQ(b.Records()[0].kind, Record::Kind::Value);
        EXPECT_EQ(b.Records()[0].name, "N");
        EXPECT_EQ(b.Records()[1].kind, Record::Kind::Parameter);
        EXPECT_EQ(b.Records()[1].name, "P");
        EXPECT_EQ(b.Records()[1].tag, "tag");
    }
}

// ---- the entry calls -------------------------------------------------------------

struct Seen {
    int nlhs = 0, nrhs = 0;
    bool inputsAsHostMakesThem = false;
    BlockStructure* structure = nullptr;
    double flag = -1;
    int callArgument = 0;
    bool errorClearedBefore = false;
    bool raise = false;
};
Seen gSeen;

// Null-safe: a missing argument counts as not an empty double.
bool IsEmptyDouble(const dqvArray* a)
{
    return a && dqvGetClassID(a) == dqvDOUBLE_CLASS && dqvGetNumberOfElements(a) == 0;
}

// Records what the host passed; answers a size registration with 40 sizes.
void ProbeEntry(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[])
{
    gSeen.nlhs = nlhs;
    gSeen.nrhs = nrhs;
    gSeen.flag = dqvGetScalar(prhs[3]);
    gSeen.inputsAsHostMakesThem = IsEmptyDouble(prhs[0]) && IsEmptyDouble(prhs[2]) && dqvIsNumeric(prhs[3]) &&
                                  !dqvIsComplex(prhs[3]) && dqvGetNumberOfElements(prhs[3]) == 1;
    BlockStructure* S = nullptr;
    if (nlhs >= 0) {
        const auto* d = static_cast<const double*>(prhs[1]->get_pdata());
        // This is the same int32-then-uint32 decoding as the reference test, so negative halves
        // keep their bits.
        const auto low = static_cast<std::uint32_t>(static_cast<std::int32_t>(d[0]));
        const auto high = static_cast<std::uint32_t>(static_cast<std::int32_t>(d[1]));
        S = reinterpret_cast<BlockStructure*>(static_cast<std::uintptr_t>((std::uint64_t{high} << 32) | low));
    } else {
        S = reinterpret_cast<BlockStructure*>(plhs[1]);
    }
    gSeen.structure = S;
    // The call's argument reaches the entry through this size slot.
    gSeen.callArgument = S->sizes[dravent::kSizeCallArgument];
    // This must be read before the probe sets its own error below, or the check would see the
    // probe's message.
    gSeen.errorClearedBefore = GetErrorStatus(S) == nullptr;
    SetErrorStatus(S, "set by the probe");
    // When raise is set, this message becomes the host error that RegisterSizes and CallFlag
    // report.
    if (gSeen.raise) hvxErrMsgTxt("raised by the probe");
    if (nlhs >= 0) {
        plhs[0] = dqvCreateDoubleMatrix(40, 1, dqvREAL);
        // Only the last element is set, so a result that keeps 39.0 at index 39 shows the array
        // was passed through whole.
        static_cast<double*>(plhs[0]->get_pdata())[39] = 39.0;
    }
}

TEST(EntryCallTest, SizeRegistrationAsTheHostMakesIt)
{
    HostBlock b(WithParams(0));
    // A stale error is set first, so errorClearedBefore proves RegisterSizes clears it before
    // entering.
    SetErrorStatus(b.S(), "stale");
    gSeen = Seen{};
    dravent::SizeResult r = dravent::RegisterSizes(&ProbeEntry, b);
    EXPECT_EQ(gSeen.nlhs, 1);
    EXPECT_EQ(gSeen.nrhs, 4);
    EXPECT_TRUE(gSeen.inputsAsHostMakesThem);
    EXPECT_EQ(gSeen.flag, 0.0);
    EXPECT_EQ(gSeen.structure, b.S());
    EXPECT_TRUE(gSeen.errorClearedBefore);
    EXPECT_FALSE(r.hostError);
    ASSERT_EQ(r.sizes.size(), 40u);
    EXPECT_EQ(r.sizes[39], 39.0);
    // The probe's error remains after the call and replaces the stale one.
    EXPECT_EQ(b.ErrorStatus(), std::optional<std::string>("set by the probe"));
    // Host memory allocated for the call must all be released by the time RegisterSizes returns.
    EXPECT_EQ(quillon::OutstandingHostMemory(), 0u);

    gSeen = Seen{};
    gSeen.raise = true;
    r = dravent::RegisterSizes(&ProbeEntry, b);
    // When the entry raises, the message is returned as hostError and no sizes are returned.
    EXPECT_EQ(r.hostError, std::optional<std::string>("raised by the probe"));
    EXPECT_TRUE(r.sizes.empty());
}

TEST(EntryCallTest, FlagCallCarriesTheStructure)
{
    struct Case {
        int flag, argument;
        bool raise;
    } cases[] = {{101, 0, false}, {104, -2, false}, {104, 5, false}, {119, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        HostBlock b(WithParams(0));
        SetErrorStatus(b.S(), "stale");
        gSeen = Seen{};
        gSeen.raise = c.raise;
        auto error = dravent::CallFlag(&ProbeEntry, b, c.flag, c.argument);
        // Flag calls pass nlhs -1, which sends the probe down its plhs[1] branch.
        EXPECT_EQ(gSeen.nlhs, -1);
        EXPECT_EQ(gSeen.nrhs, 4);
        EXPECT_EQ(gSeen.flag, c.flag);
        EXPECT_EQ(gSeen.structure, b.S());
        EXPECT_EQ(gSeen.callArgument, c.argument);
        EXPECT_TRUE(gSeen.errorClearedBefore);
        // An error is returned exactly when the probe raised one.
        EXPECT_EQ(error.has_value(), c.raise);
    }
}

} // namespace
