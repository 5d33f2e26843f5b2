// The host callbacks: defaults, purge, object creation, tunability, the
// execution-system check and the hand-over to the block's operations.
#include "plugin_fixture.h"

#include "dravent/block_structure.h"

#include <new>
#include <stdexcept>

namespace zelmar_test {
namespace {

using CallbacksTest = PluginTest;

// The size fields are filled with 77 first, so each expected 1 or 0 can only have been written by
// the sizing callback. The error then shows that the mask type was rejected after those defaults
// were set.
TEST_F(CallbacksTest, SizingSetsDefaultsBeforeTheRegistryIsConsulted)
{
    // An unserved mask type stops after the factory: only the defaults stand.
    auto& block = AddBlock(1.5, "ZELMARModelUpdate");
    BlockStructure* S = block.S();
    for (int f : {6, 8, 9, 10, 20, 22}) S->sizes[f] = 77;
    mdlInitializeSizes(S);
    EXPECT_EQ(block.ErrorStatus(), "Invalid ZELMAR MaskType found");
    EXPECT_EQ(S->sizes[6], 1);
    for (int f : {8, 9, 10, 20, 22}) EXPECT_EQ(S->sizes[f], 0) << f;
    // No object is created for a mask type that is not served, so the registry stays empty.
    EXPECT_TRUE(GetBlockRegistry().empty());
}

// Each attribute word starts as 0x16. The sizing clears the 0x6 bits, sets 0x1 and leaves 0x10
// alone, so 0x16 becomes 0x10 and then 0x11.
TEST_F(CallbacksTest, SizingMakesEveryDialogParameterNonTunable)
{
    auto& block = AddBlock(1.5, "ZELMARModelUpdate");
    BlockStructure* S = block.S();
    for (int i = 0; i < 2; ++i) S->dialogParamAttributes[i] = 0x6 | 0x10;
    mdlInitializeSizes(S);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(block.DialogParamAttribute(i), 0x11u) << i;
}

// The block is built by hand with three dialog parameters, so the callback must walk the block's
// own parameter count rather than a fixed two. Here 0x4 becomes 0x1 for every one of the three.
TEST_F(CallbacksTest, ThreeDialogParametersAreAllMadeNonTunable)
{
    // The mask type and execution system for handle 2.0 are set here, before the sizing reads
    // them.
    quillon::SetBlock(2.0, {std::string("ZELMARModelUpdate"), "b", quillon::ExecSystem{"", "x", "kel"}});
    dravent::HostBlockOptions options;
    options.handle = 2.0;
    options.dialogParams = {MakeMask({}), dqvCreateDoubleScalar(0), dqvCreateDoubleScalar(0)};
    dravent::HostBlock block(std::move(options));
    for (int i = 0; i < 3; ++i) block.S()->dialogParamAttributes[i] = 0x4;
    mdlInitializeSizes(block.S());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block.DialogParamAttribute(i), 0x1u) << i;
}

// With the parameter count set to zero the loop runs no times, so word 0 keeps its 0x6 although
// sizing would otherwise change it.
TEST_F(CallbacksTest, NoDialogParametersLeavesAttributeWordsAlone)
{
    auto& block = AddBlock(2.0, "ZELMARModelUpdate");
    block.S()->dialogParamAttributes[0] = 0x6;
    block.S()->numDialogParams = 0;
    mdlInitializeSizes(block.S());
    EXPECT_EQ(block.DialogParamAttribute(0), 0x6u);
}

// The execution-system error comes first: its text wins. Only where the check passes does the
// factory's "Invalid ZELMAR MaskType found" appear for the unserved "nonsense" type.
TEST_F(CallbacksTest, ExecutionSystemErrorReplacesTheFactoryError)
{
    struct Case {
        const char* what;
        std::optional<quillon::ExecSystem> execSystem;
        std::string error;
    };
    const std::string unknown = "Unknown ZELMAR system type found (must be \"kel\", \"host\", \"opalrt\" or  \"krt\")!";
    // A failing script and a type spelt "HOST" give the same unknown-type text, so type names are
    // matched case by case. A non-empty script error wins even when the type is valid.
    const Case cases[] = {
        {"script error with host", quillon::ExecSystem{"no target selected", "x", "host"}, "no target selected"},
        {"script fails", std::nullopt, unknown},
        {"unknown type", quillon::ExecSystem{"", "x", "HOST"}, unknown},
        {"fine", quillon::ExecSystem{"", "x", "krt"}, "Invalid ZELMAR MaskType found"},
    };
    for (const Case& c : cases) {
        dravent::HostBlockOptions options;
        options.handle = 5.5;
        dravent::HostBlock block(std::move(options));
        // The block is set after the host structure exists, so the execution system is looked up
        // when the sizing runs, not when the structure is built.
        quillon::SetBlock(5.5, {std::string("nonsense"), "b", c.execSystem});
        mdlInitializeSizes(block.S());
        EXPECT_EQ(block.ErrorStatus(), c.error) << c.what;
    }
}

// The recorder registered at the handle would log "rec InitializeSizes" if the sizing reached it.
// An empty log shows that the execution-system error returns first.
TEST_F(CallbacksTest, ExecutionSystemErrorStopsBeforeInitializeSizes)
{
    quillon::SetBlock(1.0, {std::string("ZELMARConfig"), "b", quillon::ExecSystem{"bad target", "x", "host"}});
    dravent::HostBlockOptions options;
    options.handle = 1.0;
    dravent::HostBlock block(std::move(options));
    Register(1.0, "rec");
    mdlInitializeSizes(block.S());
    EXPECT_EQ(block.ErrorStatus(), "bad target");
    EXPECT_TRUE(RecorderBlock::Log().empty());
}

TEST_F(CallbacksTest, LongExecutionSystemErrorIsCutAndCopiedAsText)
{
    // The text is the 11 characters of "100% sure: ", then 2000 'e's, then " %s %d". The error
    // keeps the first 1023 characters, which is the prefix and 1012 'e's. The percent signs come
    // through as plain characters.
    const std::string text = "100% sure: " + std::string(2000, 'e') + " %s %d";
    quillon::SetBlock(1.0, {std::string("ZELMARConfig"), "b", quillon::ExecSystem{text, "x", "kel"}});
    dravent::HostBlockOptions options;
    options.handle = 1.0;
    dravent::HostBlock block(std::move(options));
    mdlInitializeSizes(block.S());
    EXPECT_EQ(block.ErrorStatus(), text.substr(0, 1023));
}

// A second sizing at a registered handle finds the existing object instead of building another
// one, and calls its InitializeSizes each time.
TEST_F(CallbacksTest, SizingTwiceCreatesOneObjectAndSizesItTwice)
{
    auto& block = AddBlock(1.0, "ZELMARConfig");
    mdlInitializeSizes(block.S());
    BaseFcn* first = FindBlockObject(1.0);
    ASSERT_NE(first, nullptr);
    mdlInitializeSizes(block.S());
    EXPECT_EQ(FindBlockObject(1.0), first);
    EXPECT_EQ(GetBlockRegistry().size(), 1u);

    Register(2.0, "rec");
    auto& recorded = AddBlock(2.0, "ZELMARConfig");
    // Two sizings give two log lines from the one recorder object.
    mdlInitializeSizes(recorded.S());
    mdlInitializeSizes(recorded.S());
    EXPECT_EQ(RecorderBlock::Log(), (std::vector<std::string>{"rec InitializeSizes", "rec InitializeSizes"}));

    // The mask type is read only for a new object: a registered handle keeps
    // its object, also when its block now has a type that is not served.
    quillon::SetBlock(2.0, {std::string("ZELMARModelUpdate"), "b", quillon::ExecSystem{"", "x", "kel"}});
    // The log is cleared so that only the third sizing's call is checked.
    RecorderBlock::Log().clear();
    mdlInitializeSizes(recorded.S());
    EXPECT_EQ(recorded.ErrorStatus(), std::nullopt);
    EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{"rec InitializeSizes"});
}

// OnHostSystem follows InitializeSampleTimes only for "host". The other three system types get
// InitializeSampleTimes alone, and none of them report an error.
TEST_F(CallbacksTest, SampleTimesCallOnHostSystemOnlyForHost)
{
    struct Case {
        const char* sysType;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"host", {"rec InitializeSampleTimes", "rec OnHostSystem"}},
        {"kel", {"rec InitializeSampleTimes"}},
        {"opalrt", {"rec InitializeSampleTimes"}},
        {"krt", {"rec InitializeSampleTimes"}},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(7.0, "ZELMARConfig", {}, c.sysType);
        Register(7.0, "rec");
        RecorderBlock::Log().clear();
        mdlInitializeSampleTimes(block.S());
        EXPECT_EQ(RecorderBlock::Log(), c.calls) << c.sysType;
        EXPECT_EQ(block.ErrorStatus(), std::nullopt) << c.sysType;
        // Deleting every object lets the next case register a fresh recorder at the same handle
        // 7.0.
        DeleteAllBlockObjects();
    }
}

// A failing execution-system check in the sample-time callback still lets InitializeSampleTimes
// run. No OnHostSystem follows, and the script's text becomes the block's error.
TEST_F(CallbacksTest, SampleTimesReportTheExecutionSystemErrorInTheirOwnBuffer)
{
    auto& block = AddBlock(7.0, "ZELMARConfig", {}, "host");
    Register(7.0, "rec");
    quillon::SetBlock(7.0, {std::string("ZELMARConfig"), "b", quillon::ExecSystem{"lost target", "x", "host"}});
    mdlInitializeSampleTimes(block.S());
    EXPECT_EQ(block.ErrorStatus(), "lost target");
    EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{"rec InitializeSampleTimes"});

    // The sizing's buffer is a different one: its next error leaves this text.
    const char* sampleTimesText = GetErrorStatus(block.S());
    quillon::SetBlock(8.0, {std::string("ZELMARConfig"), "b", quillon::ExecSystem{"other", "x", "host"}});
    auto& other = AddBlock(8.0, "ZELMARConfig", {}, "host");
    // This set comes after AddBlock, which is given its own system type, so the failing script set
    // here is the one the sizing reads.
    quillon::SetBlock(8.0, {std::string("ZELMARConfig"), "b", quillon::ExecSystem{"other", "x", "host"}});
    mdlInitializeSizes(other.S());
    EXPECT_EQ(other.ErrorStatus(), "other");
    // The saved pointer still reads "lost target" after the sizing wrote "other", so the two
    // callbacks do not share one message buffer.
    EXPECT_STREQ(sampleTimesText, "lost target");
}

// The option word is replaced, not combined: 0x280020 comes out as 0x200000, where an OR would
// have kept the 0x80020 bits.
TEST_F(CallbacksTest, StartReplacesTheOptionWord)
{
    auto& block = AddBlock(1.0, "ZELMARConfig");
    Register(1.0, "rec");
    SetOptions(block.S(), 0x280020);
    mdlStart(block.S());
    EXPECT_EQ(GetOptions(block.S()), 0x200000u);
    EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{"rec Start"});
}

// Negative task ids such as -1 and -2 reach the block's Outputs as they are.
TEST_F(CallbacksTest, OutputsPassTheTaskIdUnchanged)
{
    auto& block = AddBlock(1.0, "ZELMARConfig");
    Register(1.0, "rec");
    for (int tid : {0, -1, -2, 5}) mdlOutputs(block.S(), tid);
    EXPECT_EQ(RecorderBlock::Log(),
              (std::vector<std::string>{"rec Outputs 0", "rec Outputs -1", "rec Outputs -2", "rec Outputs 5"}));
}

// Once its handle is gone from the model, the next sizing of any block deletes the object. After
// that, no callback on the removed block reaches an object or writes an error.
TEST_F(CallbacksTest, APurgedBlockCallsNothing)
{
    auto& gone = AddBlock(1.0, "ZELMARConfig");
    auto& other = AddBlock(2.0, "ZELMARConfig");
    Register(1.0, "gone");
    quillon::RemoveBlock(1.0);
    mdlInitializeSizes(other.S());  // its purge removes the first block
    EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{"gone deleted"});
    RecorderBlock::Log().clear();

    // The word is preset so that the 0x200000 check below shows mdlStart still replaces it when
    // there is no object.
    SetOptions(gone.S(), 0x280020);
    mdlStart(gone.S());
    mdlOutputs(gone.S(), 0);
    mdlVGN(gone.S());
    mdlInitializeSampleTimes(gone.S());
    mdlTerminate(gone.S());
    EXPECT_TRUE(RecorderBlock::Log().empty());
    EXPECT_EQ(GetOptions(gone.S()), 0x200000u);
    EXPECT_EQ(gone.ErrorStatus(), std::nullopt);
}

// Terminating a block deletes no object: afterwards the terminated block and
// every other one are started, computed and code-generated as before.
TEST_F(CallbacksTest, TerminateKeepsEveryObject)
{
    const std::vector<std::string> ids = {"first", "second", "third"};
    std::vector<dravent::HostBlock*> blocks;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Handles 1.0, 2.0 and 3.0 are used, one per recorder name.
        const double handle = 1.0 + static_cast<double>(i);
        Register(handle, ids[i]);
        blocks.push_back(&AddBlock(handle, "ZELMARConfig"));
        // Sizing through the host's entry point creates each block's object. An error here would
        // leave nothing to check later.
        ASSERT_EQ(dravent::RegisterSizes(hvxFunction, *blocks.back()).hostError, std::nullopt);
    }
    RecorderBlock::Log().clear();

    // Flag 107 on the second block reports no host error and logs nothing, because the log cleared
    // above must later hold only the calls that follow.
    EXPECT_EQ(dravent::CallFlag(hvxFunction, *blocks[1], 107), std::nullopt);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Each block, including the second, is sent the same three flags in turn. The expected log
        // records, block by block in order, the three operations those flags reach.
        for (const int flag : {117, 104, 119})
            EXPECT_EQ(dravent::CallFlag(hvxFunction, *blocks[i], flag), std::nullopt) << ids[i] << " flag " << flag;
        EXPECT_EQ(blocks[i]->ErrorStatus(), std::nullopt) << ids[i];
        for (const char* op : {" Start", " Outputs 0", " WriteVgnParameters"}) expected.push_back(ids[i] + op);
    }
    EXPECT_EQ(RecorderBlock::Log(), expected);
    // The registry still holds three objects, so flag 107 deleted none.
    EXPECT_EQ(GetBlockRegistry().size(), ids.size());
}

// A block whose every operation throws: std::bad_alloc, or another
// std::exception.
class ThrowingBlock : public BaseFcn {
public:
    // The flag picks which exception every throwing operation raises.
    explicit ThrowingBlock(bool outOfMemory) : outOfMemory_(outOfMemory) {}
    void InitializeSizes(BlockStructure*) override { Throw(); }
    void InitializeSampleTimes(BlockStructure*) override { Throw(); }
    void OnHostSystem(BlockStructure*) override { Throw(); }
    void Start(BlockStructure*) override { Throw(); }
    void Outputs(BlockStructure*, int) override { Throw(); }
    void Reserved1() override {}
    void Reserved2() override {}
    void WriteVgnParameters(BlockStructure*) override { Throw(); }

private:
    // Throws std::bad_alloc when outOfMemory_ is set, otherwise a std::runtime_error. The
    // runtime_error is a std::exception but not a bad_alloc, so both error texts of each callback
    // get reached.
    void Throw() const
    {
        if (outOfMemory_) throw std::bad_alloc();
        throw std::runtime_error("broken block");
    }
    bool outOfMemory_;
};

// No C++ exception of a block's work reaches the host: each served callback
// turns it into the block's error with its own text, the registry keeps the
// object, and the next block is served as before.
TEST_F(CallbacksTest, ExceptionOfABlockBecomesTheCallbacksOwnError)
{
    // Each row is one served callback: its adapter, the error text expected for std::bad_alloc and
    // for any other exception, and the log line of the next block.
    struct Callback {
        const char* name;
        void (*call)(BlockStructure* S);
        const char* outOfMemory;
        const char* other;
        const char* served;  // what the next block's recorder logs
    };
    // mdlOutputs also takes a task id, so a lambda adapts it to the one-argument form with task id
    // 0, matching the "next Outputs 0" line.
    const Callback callbacks[] = {
        {"sizing", mdlInitializeSizes, "Out of memory while sizing the block", "Internal error while sizing the block",
         "next InitializeSizes"},
        {"sample times", mdlInitializeSampleTimes, "Out of memory while setting the block's sample times",
         "Internal error while setting the block's sample times", "next InitializeSampleTimes"},
        {"start", mdlStart, "Out of memory while starting the block", "Internal error while starting the block",
         "next Start"},
        {"outputs", [](BlockStructure* S) { mdlOutputs(S, 0); }, "Out of memory while computing the block's outputs",
         "Internal error while computing the block's outputs", "next Outputs 0"},
        {"records", mdlVGN, "Out of memory while writing the block's code-generation records",
         "Internal error while writing the block's code-generation records", "next WriteVgnParameters"},
    };
    auto& broken = AddBlock(1.0, "ZELMARConfig", {}, "kel");
    auto& next = AddBlock(2.0, "ZELMARConfig", {}, "kel");
    for (const Callback& c : callbacks) {
        for (const bool outOfMemory : {true, false}) {
            const std::string what = std::string(c.name) + (outOfMemory ? ", out of memory" : ", other exception");
            // The registry is emptied each round and the throwing object is placed at handle 1.0
            // directly, so no factory runs. The recorder at 2.0 is then registered anew.
            DeleteAllBlockObjects();
            auto owned = std::make_unique<ThrowingBlock>(outOfMemory);
            ThrowingBlock* object = owned.get();
            GetBlockRegistry().emplace(1.0, std::move(owned));
            Register(2.0, "next");
            RecorderBlock::Log().clear();
            // Both error texts are cleared so that each check sees only this round's result.
            broken.ClearErrorStatus();
            next.ClearErrorStatus();

            EXPECT_NO_THROW(c.call(broken.S())) << what;
            EXPECT_EQ(broken.ErrorStatus(), outOfMemory ? c.outOfMemory : c.other) << what;
            // The object found is still the one emplaced, so catching the exception does not
            // remove it from the registry.
            EXPECT_EQ(FindBlockObject(1.0), object) << what;

            // The second block answers normally right afterwards, so the catch left the plug-in
            // able to serve it.
            EXPECT_NO_THROW(c.call(next.S())) << what;
            EXPECT_EQ(next.ErrorStatus(), std::nullopt) << what;
            EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{c.served}) << what;
        }
    }
}

TEST_F(CallbacksTest, CommandLineSizingWithoutMaskType)
{
    // The stand-alone structure of a command-line call has handle 0.
    struct Case {
        std::optional<quillon::ExecSystem> execSystem;
        std::string error;
    };
    const Case cases[] = {
        {quillon::ExecSystem{"", "x", "kel"}, "Invalid ZELMAR MaskType found"},
        {quillon::ExecSystem{"no system", "x", "kel"}, "no system"},
    };
    for (const Case& c : cases) {
        // Handle 0 gets no mask type, only an execution system. A passing check therefore ends in
        // the mask-type error, and a failing one ends in the script's own text.
        quillon::SetBlock(0.0, {std::nullopt, "", c.execSystem});
        BlockStructure* S = CreateStandaloneStructure(4, nullptr);
        mdlInitializeSizes(S);
        EXPECT_STREQ(GetErrorStatus(S), c.error.c_str());
        // Neither case creates an object.
        EXPECT_TRUE(GetBlockRegistry().empty());
        // This is called at the end of each case, after the error text has been read.
        quillon::ReclaimCallMemory();
    }
}

} // namespace
} // namespace zelmar_test
