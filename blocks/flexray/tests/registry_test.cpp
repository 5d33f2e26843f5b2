// Mask-type table, factory, purge and unload.
#include "plugin_fixture.h"

#include "dravent/block_structure.h"

#include <cmath>

namespace zelmar_test {
namespace {

// Each table name must map to its own index, and every near miss must give 255: other case, a
// trailing space, a shortened name, empty text, "Pdu" for "PDU", and a null pointer. The indices
// skip 8 to 10 and 19.
TEST(MaskTypeIndexTest, TableNamesAndNearMisses)
{
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {
        {"ZELMARConfig", 0}, {"ZELMARSignalRead", 1}, {"ZELMARSignalWrite", 2}, {"ZELMARPOCStatus", 3},
        {"ZELMARStartStopNetwork", 4}, {"ZELMARCommitFrame", 5}, {"ZELMARConsistencyReport", 6},
        {"ZELMARModelUpdate", 7}, {"ErrorInjection", 11}, {"ReadFrameSignals", 12}, {"WriteFrameSignals", 13},
        {"ReadCycleCount", 14}, {"FlexRayReadPDU", 15}, {"FlexRayWritePDU", 16}, {"FlexRayPackPDU", 17},
        {"FlexRayUnpackPDU", 18}, {"ZELMARKELConfig", 20}, {"ZELMARKELTunnelRead", 21},
        {"ZELMARKELTunnelWrite", 22}, {"ZELMARKELInstRead", 23}, {"ZELMARKELInstWrite", 24},
        {"ZELMARStatusCompare", 25}, {"ZELMARCDUIndexCompare", 26}, {"ZELMARFrTime", 27},
        {"ZELMARKELSignalManipFcnCall", 28}, {"ZELMARKELBuild", 29}, {"ZELMARKELCleanup", 30},
        {"ZELMARKELDescription", 31}, {"ZELMARNMKEL", 32}, {"ZELMARNMRequestComm", 33},
        {"zelmarconfig", 255}, {"ZELMARConfig ", 255}, {"ZELMARConfi", 255}, {"", 255}, {"FlexRayReadPdu", 255},
        {nullptr, 255},  // no text at all
    };
    for (const Case& c : cases) EXPECT_EQ(MaskTypeIndex(c.text), c.index) << (c.text ? c.text : "(null)");
}

// MaskTypeTable reports its length through count. Every entry must map back to its own index, and
// only entries with a create function count as served; each of these must build a non-null object,
// which gives 14 of the 30.
TEST(MaskTypeIndexTest, FourteenNamesHaveAClass)
{
    std::size_t count = 0;
    const MaskTypeEntry* table = MaskTypeTable(count);
    ASSERT_EQ(count, 30u);
    int served = 0;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(MaskTypeIndex(table[i].name), table[i].index);
        if (table[i].create) {
            ++served;
            EXPECT_NE(table[i].create(), nullptr) << table[i].name;
        }
    }
    EXPECT_EQ(served, 14);
}

using RegistryTest = PluginTest;

TEST_F(RegistryTest, FactoryRefusesUnservedAndUnknownMaskTypes)
{
    // ZELMARConsistencyReport and ZELMARNMKEL are in the table but have no create function, and
    // they are refused just like unknown text: null object, the same error status, and an empty
    // registry.
    for (const char* maskType : {"ZELMARConsistencyReport", "zelmarconfig", "ZELMARConfig ", "", "ZELMARNMKEL"}) {
        auto& block = AddBlock(4.25, maskType);
        EXPECT_EQ(CreateBlockObject(4.25, block.S()), nullptr) << maskType;
        EXPECT_EQ(block.ErrorStatus(), "Invalid ZELMAR MaskType found") << maskType;
        EXPECT_TRUE(GetBlockRegistry().empty()) << maskType;
    }
}

// The host hands the mask type over as a C text, which ends at the first NUL
// of the host's characters: that part alone is compared.
TEST_F(RegistryTest, FactoryComparesTheMaskTypeUpToItsFirstNul)
{
    struct Case {
        std::string maskType;
        bool created;
    };
    // The explicit lengths keep the embedded NUL. The first text is 17 characters but compares as
    // "ZELMARConfig", the second compares as "ZELMARConfi", and the third as empty text.
    const Case cases[] = {
        {std::string("ZELMARConfig\0junk", 17), true},
        {std::string("ZELMARConfi\0g", 13), false},
        {std::string("\0ZELMARConfig", 13), false},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(4.25, c.maskType);
        EXPECT_EQ(CreateBlockObject(4.25, block.S()) != nullptr, c.created) << c.maskType.size();
        EXPECT_EQ(block.ErrorStatus(), c.created ? std::nullopt : std::optional<std::string>("Invalid ZELMAR MaskType found"))
            << c.maskType.size();
        // Clears the object made by the first case so the registry is empty again before the next
        // case.
        DeleteAllBlockObjects();
    }
}

TEST_F(RegistryTest, FactoryRefusesABlockWithoutMaskType)
{
    // The first field of the block record is std::nullopt where other tests pass the mask type, so
    // the block is built from HostBlockOptions directly instead of through AddBlock.
    quillon::SetBlock(6.5, {std::nullopt, "b", quillon::ExecSystem{"", "x", "kel"}});
    dravent::HostBlockOptions options;
    options.handle = 6.5;
    dravent::HostBlock block(std::move(options));
    EXPECT_EQ(CreateBlockObject(6.5, block.S()), nullptr);
    EXPECT_EQ(block.ErrorStatus(), "Invalid ZELMAR MaskType found");
}

// Each CreateBlockObject call gives a separate object of the same dynamic type, filed under its
// own handle; a lookup of a handle that was never registered gives nullptr.
TEST_F(RegistryTest, TwoBlocksOfOneTypeGetTwoObjects)
{
    auto& a = AddBlock(1.25, "ZELMARConfig");
    auto& b = AddBlock(2.25, "ZELMARConfig");
    BaseFcn* first = CreateBlockObject(1.25, a.S());
    BaseFcn* second = CreateBlockObject(2.25, b.S());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(typeid(*first), typeid(*second));
    EXPECT_EQ(FindBlockObject(1.25), first);
    EXPECT_EQ(FindBlockObject(2.25), second);
    EXPECT_EQ(FindBlockObject(3.25), nullptr);
    EXPECT_EQ(GetBlockRegistry().size(), 2u);
}

TEST_F(RegistryTest, PurgeDeletesExactlyTheDeadHandles)
{
    // All three handles are known to the host before 2.5 is removed, so 2.5 is the only handle
    // whose answer becomes 0.
    for (double h : {1.5, 2.5, 3.5}) quillon::SetBlock(h, {std::string("ZELMARConfig"), "b", std::nullopt});
    RecorderBlock* first = Register(1.5, "one");
    Register(2.5, "two");
    RecorderBlock* third = Register(3.5, "three");
    quillon::RemoveBlock(2.5);

    PurgeRegistry();
    EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{"two deleted"});
    EXPECT_EQ(FindBlockObject(1.5), first);
    EXPECT_EQ(FindBlockObject(3.5), third);
    EXPECT_EQ(FindBlockObject(2.5), nullptr);
    // The purge leaves nothing behind in the host.
    EXPECT_EQ(quillon::PeekVariable("global", "ZelMar_BlockHandle"), nullptr);
    EXPECT_EQ(quillon::PeekVariable("caller", "ZelMar_IsHandle"), nullptr);
}

TEST_F(RegistryTest, PurgeKeepsHandlesWhoseAnswerIsMissingOrNotZero)
{
    // Handle 0 is unknown to the host: ishandle answers 0.
    Register(0.0, "zero");
    // Handle 1.0 carries mask type "X", which the factory would refuse, yet it stays: the purge
    // asks the host only whether the handle exists.
    quillon::SetBlock(1.0, {std::string("X"), "b", std::nullopt});
    Register(1.0, "one");
    PurgeRegistry();
    EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{"zero deleted"});
}

// Only an answer of exactly 0 is a dead handle. A failing ishandle leaves a
// value from before in the caller workspace, which is then the answer.
TEST_F(RegistryTest, PurgeDeletesOnlyOnAnAnswerOfZero)
{
    struct Case {
        double stale;
        bool deleted;
    };
    // NaN, 0.5, -1 and 1 all keep the object; -0.0 compares equal to 0.0 and so deletes it, just
    // as 0.0 does.
    const Case cases[] = {
        {std::nan(""), false}, {0.5, false}, {-1.0, false}, {1.0, false}, {0.0, true}, {-0.0, true},
    };
    for (const Case& c : cases) {
        RecorderBlock::Log().clear();
        Register(1.0, "one");
        dqvArray* stale = dqvCreateDoubleScalar(c.stale);
        hvxPutVariable("caller", "ZelMar_IsHandle", stale);
        dqvDestroyArray(stale);
        // With ishandle failing, the stale value put in the caller workspace just above is the
        // only answer the purge can read.
        quillon::SetFunctionFails("ishandle", true);
        PurgeRegistry();
        quillon::SetFunctionFails("ishandle", false);
        EXPECT_EQ(FindBlockObject(1.0) == nullptr, c.deleted) << c.stale;
        // The purge removes the answer variable even when ishandle failed.
        EXPECT_EQ(quillon::PeekVariable("caller", "ZelMar_IsHandle"), nullptr) << c.stale;
        DeleteAllBlockObjects();
    }
}

// With ishandle failing and no stale value in place there is no answer, so both objects stay. Once
// ishandle works again, the host does not know handles 1.0 and 2.0, and the second purge deletes
// both.
TEST_F(RegistryTest, PurgeWithoutAnAnswerDeletesNothing)
{
    Register(1.0, "one");
    Register(2.0, "two");
    quillon::SetFunctionFails("ishandle", true);
    PurgeRegistry();
    quillon::SetFunctionFails("ishandle", false);
    EXPECT_TRUE(RecorderBlock::Log().empty());
    EXPECT_EQ(GetBlockRegistry().size(), 2u);
    PurgeRegistry();
    EXPECT_EQ(RecorderBlock::Log(), (std::vector<std::string>{"one deleted", "two deleted"}));
}

TEST_F(RegistryTest, UnloadDeletesInAscendingHandleOrder)
{
    // Registered out of order (3, -1, 2); process detach must delete them as -1, 2, 3.
    Register(3.0, "c");
    Register(-1.0, "a");
    Register(2.0, "b");
    // Thread attach and detach leave the registry alone. A second process detach on an empty
    // registry, and a process attach, must both still return true.
    EXPECT_TRUE(LibraryHook(kThreadAttach));
    EXPECT_TRUE(LibraryHook(kThreadDetach));
    EXPECT_EQ(GetBlockRegistry().size(), 3u);
    EXPECT_TRUE(LibraryHook(kProcessDetach));
    EXPECT_EQ(RecorderBlock::Log(), (std::vector<std::string>{"a deleted", "b deleted", "c deleted"}));
    EXPECT_TRUE(GetBlockRegistry().empty());
    EXPECT_TRUE(LibraryHook(kProcessDetach));
    EXPECT_TRUE(LibraryHook(kProcessAttach));
}

TEST(GlobalPointerTest, SettersStoreAndReturnZero)
{
    int a, b, c, d;
    EXPECT_EQ(SetGlobalPointer1(&a), 0);
    EXPECT_EQ(SetGlobalPointer2(&b), 0);
    EXPECT_EQ(SetGlobalPointer3(&c), 0);
    EXPECT_EQ(SetGlobalPointer4(&d), 0);
    EXPECT_EQ(GetGlobalPointer1(), &a);
    EXPECT_EQ(GetGlobalPointer2(), &b);
    EXPECT_EQ(GetGlobalPointer3(), &c);
    EXPECT_EQ(GetGlobalPointer4(), &d);
    // Resets all four pointers so that no later test sees the addresses of these locals once they
    // go out of scope.
    for (auto set : {SetGlobalPointer1, SetGlobalPointer2, SetGlobalPointer3, SetGlobalPointer4}) set(nullptr);
}

} // namespace
} // namespace zelmar_test
