/*
 * Serves the host's calls into the K-function. A size registration (nlhs >= 0) checks the
 * arguments, takes the block structure from a host reference or builds a standalone one, installs
 * the callbacks, sizes the block and answers with the sizes vector. A flag call (nlhs < 0) is
 * matched against a table that runs a callback or a filled slot, and otherwise sets the row's
 * error text. The callbacks reach one BaseFcn object per block handle in a registry that sizing
 * fills through the mask-type factory, after a purge that asks the host which handles still exist.
 * ServeBlock turns any C++ exception from this work into the block's error status.
 */
#include "block_function.h"

#include "block_classes.h"
#include "block_shapes.h"
#include "dravent/block_structure.h"
#include "host_helpers.h"
#include "quillon/quillon.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

using namespace dravent;

// ---------------------------------------------------------------------------
// Entry
// ---------------------------------------------------------------------------

namespace {

// Every argument error text passes through RaiseArgumentError, which puts this description in
// place of its %s.
constexpr const char* kDescription = "HVX level2 K-function \"zelmar_blocks\"";
// OR'd into the option word once sizing is done, and reported in the sizes vector's options entry.
constexpr std::uint32_t kRegisteredOption = 0x2000;
// Set by both standalone port-count setters.
constexpr std::uint32_t kStandaloneFlag = 0x2;
// This flag bit chooses the port callbacks: width rows 115/116 run only while it is clear, and
// dims rows 126/127 and symbolic rows 149/150 only while it is set.
constexpr std::uint32_t kDimensionMode = 0x1;

// Shared by the stub callbacks and by flag rows 103 and 108, so both ways of reaching them report
// the same text.
constexpr const char* kVarHitText =
    "To have a variable sample time, you must define MDL_GET_TIME_OF_NEXT_VAR_HIT and add a "
    "mdlGetTimeOfNextVarHit routine";
constexpr const char* kZeroCrossingsText =
    "To have nonsampled zero crossings, you must define MDL_ZERO_CROSSINGS and have a mdlZeroCrossings routine";

// The formatted text is cut to 255 characters; the function is declared noreturn, so each check in
// RegisterSizes that calls it ends there.
[[noreturn]] void RaiseArgumentError(const char* format)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, kDescription);
    hvxErrMsgTxt(buffer);
}

// Reads the first dimension, so the array must have at least one.
std::size_t Rows(const dqvArray* a)
{
    return a->get_dimensions()[0];
}

// Whether `value` is a whole number within the signed 32-bit range.
bool IsInt32(double value)
{
    // The range is tested before the cast so that the cast is defined; NaN fails both comparisons.
    // For example 3.0 passes, while 3.5 casts to 3, compares unequal and fails.
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max() && value == static_cast<std::int32_t>(value);
}

// The low 32 bits of a double truncated towards zero (0 for NaN and values
// outside the 64-bit range).
std::uint32_t TruncateToBits32(double value)
{
    // The bound keeps the int64 cast defined, and NaN fails both comparisons. Example: -1.0
    // becomes int64 -1, whose low 32 bits are 0xFFFFFFFF.
    if (!(value > -9.2e18 && value < 9.2e18)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

// The block structure that a host structure reference points at, or null
// when the input is no such reference (a command-line call). Only real
// double data is read, so a reference of another class counts as none.
BlockStructure* HostStructureFrom(const dqvArray* ref)
{
    // The reference is a real double column of three rows: the address's low 32 bits, its high 32
    // bits, and the structure version. Example: {4096, 1, 8480229} gives address 0x100001000.
    if (!ref || Rows(ref) != 3 || !ref->get_pdata() || dqvGetClassID(ref) != dqvDOUBLE_CLASS) return nullptr;
    const auto* d = static_cast<const double*>(ref->get_pdata());
    // A version other than kStructureVersion counts as no reference, so the call goes on with a
    // standalone structure.
    if (d[2] != static_cast<double>(kStructureVersion)) return nullptr;
    const std::uint64_t address =
        (static_cast<std::uint64_t>(TruncateToBits32(d[1])) << 32) | TruncateToBits32(d[0]);
    return reinterpret_cast<BlockStructure*>(static_cast<std::uintptr_t>(address));
}

// Points the structure's slots at this file's callbacks; the two stubs fill the var-hit and
// zero-crossing slots so that a call to either sets its explanatory error text.
void InstallCallbacks(BlockStructure* S)
{
    S->slots.mdlInitializeSizes = mdlInitializeSizes;
    S->slots.mdlInitializeSampleTimes = mdlInitializeSampleTimes;
    S->slots.mdlVGN = mdlVGN;
    S->slots.mdlStart = mdlStart;
    S->slots.mdlGetTimeOfNextVarHit = VarHitStub;
    S->slots.mdlOutputs = mdlOutputs;
    S->slots.mdlZeroCrossings = ZeroCrossingsStub;
    S->slots.mdlTerminate = mdlTerminate;
}

} // namespace

void RegisterSizes(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[])
{
    // At least four inputs are needed because FLAG is the fourth, and at most one output because
    // only the sizes vector is returned.
    if (nrhs < 4) RaiseArgumentError("%s must be called with at least 4 right hand arguments");
    if (nlhs > 1) RaiseArgumentError("%s called with too many left hand arguments");

    constexpr const char* kFlagText = "The 4th right hand argument, FLAG, passed to %s must be an integer";
    // FLAG must be one real numeric element, then a whole number in the int32 range, then exactly
    // 0, because registration serves no other flag.
    const dqvArray* flag = prhs ? prhs[3] : nullptr;
    if (!flag || Rows(flag) * dqvGetN(flag) != 1 || !dqvIsNumeric(flag) || dqvIsComplex(flag))
        RaiseArgumentError(kFlagText);
    const double flagValue = dqvGetScalar(flag);
    if (!IsInt32(flagValue)) RaiseArgumentError(kFlagText);
    if (static_cast<std::int32_t>(flagValue) != 0) RaiseArgumentError("Invalid flag passed to %s");

    // The second input may carry a host structure reference; without one, the structure is built
    // here from the inputs.
    BlockStructure* S = HostStructureFrom(prhs ? prhs[1] : nullptr);
    if (S) {
        // A null name counts as empty, so it never matches kKFunctionName.
        const char* name = GetStructureName(S) ? GetStructureName(S) : "";
        if (std::strcmp(name, kKFunctionName) != 0) {
            // A longer text is cut to the buffer.
            char buffer[256];
            std::snprintf(buffer, sizeof buffer,
                          "K-function name mismatch. Name in source is \"#define K_FUNCTION_NAME %s\", whereas "
                          "name of the K-function HVX file is \"%s\". The source needs to be updated",
                          kKFunctionName, name);
            hvxErrMsgTxt(buffer);
        }
        InstallCallbacks(S);
    } else {
        S = CreateStandaloneStructure(nrhs, prhs);
    }

    // The version is stored before the generic registration and sizing so that both see it.
    S->sizes[kSizeVersion] = kStructureVersion;
    if (HasHostEntry(S) && HasGenericFunction(S)) CallGenericFunction(S, kGenericRegistration, 1, nullptr);
    mdlInitializeSizes(S);

    // The structure's sizes are copied into a kNumSizes x 1 real column.
    dqvArray* sizes = dqvCreateDoubleMatrix(kNumSizes, 1, dqvREAL);
    auto* out = static_cast<double*>(sizes->get_pdata());
    for (int i = 0; i < kNumSizes; ++i) out[i] = S->sizes[i];
    // The option bit is set after the copy, so the options entry copied by the loop is overwritten
    // below with the new word.
    SetOptions(S, GetOptions(S) | kRegisteredOption);
    // Entries 15 to 18 are written again through an unsigned 32-bit conversion.
    for (int i = 15; i <= 18; ++i) out[i] = static_cast<std::uint32_t>(S->sizes[i]);
    out[kSizeOptions] = GetOptions(S);
    // Without an output slot the vector is destroyed here.
    if (plhs) plhs[0] = sizes;
    else dqvDestroyArray(sizes);
}

BlockStructure* CreateStandaloneStructure(int nrhs, const dqvArray* prhs[])
{
    // Both objects are built by placement new on zeroed memory from dqvCalloc. The standalone
    // structure is its own root and carries the K-function's name as both name and path.
    auto* S = new (dqvCalloc(1, sizeof(BlockStructure))) BlockStructure{};
    auto* info = new (dqvCalloc(1, sizeof(ModelInfo))) ModelInfo{};
    info->simulationMode = 1;
    S->root = S;
    S->name = kKFunctionName;
    S->path = kKFunctionName;
    S->modelInfo = info;
    // Dialog parameters are the inputs from the fifth on. For example, nrhs 6 gives count 2,
    // holding the pointers prhs[4] and prhs[5] themselves.
    const int count = nrhs > 4 ? nrhs - 4 : 0;
    if (count > 0) {
        auto** params = static_cast<const dqvArray**>(dqvCalloc(static_cast<std::size_t>(count), sizeof(dqvArray*)));
        for (int i = 0; i < count; ++i) params[i] = prhs[4 + i];
        S->dialogParams = params;
    }
    S->numDialogParams = count;
    // These setters let sizing declare port counts on a structure that no host provides.
    S->setInputPortCount = StandaloneSetInputPortCount;
    S->setOutputPortCount = StandaloneSetOutputPortCount;
    return S;
}

int StandaloneSetInputPortCount(BlockStructure* S, int count)
{
    // A negative count returns 0 and leaves S unchanged. A count of 0 is stored and flagged but
    // allocates no port records.
    if (count < 0) return 0;
    SetFlags(S, GetFlags(S) | kStandaloneFlag);
    S->sizes[kSizeInputPorts] = count;
    if (count > 0)
        S->inputPorts = static_cast<InputPortRecord*>(dqvCalloc(static_cast<std::size_t>(count), sizeof(InputPortRecord)));
    return 1;
}

int StandaloneSetOutputPortCount(BlockStructure* S, int count)
{
    if (count < 0) return 0;
    SetFlags(S, GetFlags(S) | kStandaloneFlag);
    S->sizes[kSizeOutputPorts] = count;
    if (count > 0)
        S->outputPorts =
            static_cast<OutputPortRecord*>(dqvCalloc(static_cast<std::size_t>(count), sizeof(OutputPortRecord)));
    return 1;
}

// Sets the error text; the block supplies no time of next variable hit.
void VarHitStub(BlockStructure* S)
{
    SetErrorStatus(S, kVarHitText);
}

// Sets the error text; the block supplies no zero crossings.
void ZeroCrossingsStub(BlockStructure* S)
{
    SetErrorStatus(S, kZeroCrossingsText);
}

// ---------------------------------------------------------------------------
// Flag dispatch
// ---------------------------------------------------------------------------

namespace {

// The port that a port-specific flag call addresses is carried in the sizes entry
// kSizeCallArgument.
int Port(const BlockStructure* S)
{
    return S->sizes[kSizeCallArgument];
}

// Without model info, every call argument reads as zero from one static, value-initialised record.
const ModelInfo& CallArguments(const BlockStructure* S)
{
    static const ModelInfo kNone{};
    return S->modelInfo ? *S->modelInfo : kNone;
}

bool DimensionMode(const BlockStructure* S)
{
    return (GetFlags(S) & kDimensionMode) != 0;
}

// A row's action: true when it ran; false makes the entry set the row's text.
using FlagAction = bool (*)(BlockStructure* S);

// An empty slot returns false, so DispatchFlag sets the row's "Unexpected call" text.
template <BlockFn CallbackSlots::*slot>
bool CallSlot(BlockStructure* S)
{
    if (!(S->slots.*slot)) return false;
    (S->slots.*slot)(S);
    return true;
}

template <PortValueFn CallbackSlots::*slot>
bool CallPortValueSlot(BlockStructure* S)
{
    if (!(S->slots.*slot)) return false;
    (S->slots.*slot)(S, Port(S), CallArguments(S).callValue);
    return true;
}

template <PortTimeFn CallbackSlots::*slot>
bool CallPortTimeSlot(BlockStructure* S)
{
    if (!(S->slots.*slot)) return false;
    (S->slots.*slot)(S, Port(S), CallArguments(S).callSampleTime, CallArguments(S).callOffsetTime);
    return true;
}

// The width and dims rows share the same slot pair and differ only in the dimension-mode bit and
// which member they call.
template <PortWidthSlot CallbackSlots::*slot>
bool CallWidthSlot(BlockStructure* S)
{
    if (DimensionMode(S) || !(S->slots.*slot).width) return false;
    (S->slots.*slot).width(S, Port(S), CallArguments(S).callValue);
    return true;
}

template <PortWidthSlot CallbackSlots::*slot>
bool CallDimsSlot(BlockStructure* S)
{
    if (!DimensionMode(S) || !(S->slots.*slot).dims) return false;
    (S->slots.*slot).dims(S, Port(S), CallArguments(S).callDims);
    return true;
}

// The symbolic-dimension pair is called only when the aux table holds it.
template <PortWidthSlot CallbackSlots::*slot, SymbolicDimsFn SymbolicDimsPair::*fn>
bool CallSymbolicSlot(BlockStructure* S)
{
    // Needs dimension mode, the port's dims member, and a symbolic pair in the aux table that
    // holds the requested function; the pair is also passed to that function.
    const SymbolicDimsPair* pair = S->aux.symbolicDims;
    if (!DimensionMode(S) || !(S->slots.*slot).dims || !pair || !(pair->*fn)) return false;
    (pair->*fn)(S, Port(S), CallArguments(S).callValue, pair);
    return true;
}

// Flag 128's frame data comes from the aux table, with the port and callValue from the call
// arguments.
bool AuxFrameData(BlockStructure* S)
{
    if (!S->aux.mdlSetInputPortFrameData) return false;
    S->aux.mdlSetInputPortFrameData(S, Port(S), CallArguments(S).callValue);
    return true;
}

template <BlockFn AuxSlots::*slot>
bool CallAuxSlot(BlockStructure* S)
{
    if (!(S->aux.*slot)) return false;
    (S->aux.*slot)(S);
    return true;
}

// Flag 142 passes only the port.
bool AuxPropagationPass(BlockStructure* S)
{
    if (!S->aux.mdlInitializePropagationPass) return false;
    S->aux.mdlInitializePropagationPass(S, Port(S));
    return true;
}

// One dispatch row: an action returning false, or a null action, makes the entry set the text.
struct FlagRow {
    int flag;
    FlagAction action;  // null: the text is always set
    const char* text;
};

// Flags 101, 104 and 107 always run this file's callbacks. Flag 117 requires a filled start slot
// but then calls mdlStart directly. Outputs receive tid -2 only when the port argument is -2, and
// 0 otherwise.
const FlagRow kFlagTable[] = {
    {101, [](BlockStructure* S) { mdlInitializeSampleTimes(S); return true; }, nullptr},
    {103, nullptr, kVarHitText},
    {104, [](BlockStructure* S) { mdlOutputs(S, Port(S) == -2 ? -2 : 0); return true; }, nullptr},
    {107, [](BlockStructure* S) { mdlTerminate(S); return true; }, nullptr},
    {108, nullptr, kZeroCrossingsText},
    {111, CallSlot<&CallbackSlots::mdlSetWorkWidths>, "Unexpected call to mdlSetWorkWidths"},
    {112, CallSlot<&CallbackSlots::mdlCheckParameters>, "Unexpected call to mdlCheckParameters"},
    {113, CallPortValueSlot<&CallbackSlots::mdlSetInputPortDataType>, "Unexpected call to mdlSetInputPortDataType"},
    {114, CallPortValueSlot<&CallbackSlots::mdlSetOutputPortDataType>, "Unexpected call to mdlSetOutputPortDataType"},
    {115, CallWidthSlot<&CallbackSlots::mdlSetInputPortWidth>, "Unexpected call to mdlSetInputPortWidth"},
    {116, CallWidthSlot<&CallbackSlots::mdlSetOutputPortWidth>, "Unexpected call to mdlSetOutputPortWidth"},
    {117, [](BlockStructure* S) { if (!S->slots.mdlStart) return false; mdlStart(S); return true; },
     "Unexpected call to mdlStart"},
    {119, CallSlot<&CallbackSlots::mdlVGN>, "Unexpected call to mdlVGN"},
    {120, CallPortValueSlot<&CallbackSlots::mdlSetInputPortComplexSignal>,
     "Unexpected call to mdlSetInputPortComplexSignal"},
    {121, CallPortValueSlot<&CallbackSlots::mdlSetOutputPortComplexSignal>,
     "Unexpected call to mdlSetOutputPortComplexSignal"},
    {122, CallPortTimeSlot<&CallbackSlots::mdlSetInputPortSampleTime>, "Unexpected call to mdlSetInputPortSampleTime"},
    {123, CallPortTimeSlot<&CallbackSlots::mdlSetOutputPortSampleTime>,
     "Unexpected call to mdlSetOutputPortSampleTime"},
    {126, CallDimsSlot<&CallbackSlots::mdlSetInputPortWidth>, "Unexpected call to mdlSetInputPortDimensionInfo"},
    {127, CallDimsSlot<&CallbackSlots::mdlSetOutputPortWidth>, "Unexpected call to mdlSetOutputPortDimensionInfo"},
    {128, AuxFrameData, "Unexpected call to mdlSetInputPortFrameData"},
    {131, CallAuxSlot<&AuxSlots::mdlSetDefaultPortDimensionInfo>, "Unexpected call to mdlSetDefaultPortDimensionInfo"},
    {132, CallAuxSlot<&AuxSlots::mdlSetDefaultPortDataTypes>, "Unexpected call to mdlSetDefaultPortDataTypes"},
    {133, CallAuxSlot<&AuxSlots::mdlSetDefaultPortComplexSignals>,
     "Unexpected call to mdlSetDefaultPortComplexSignals"},
    {142, AuxPropagationPass, "Unexpected call to mdlInitializePropagationPass"},
    {144, nullptr, "Unexpected call to mdlGetSimState (MDL_SIM_STATE not defined)"},
    {145, nullptr, "Unexpected call to mdlSetSimState (MDL_SIM_STATE not defined)"},
    {149, CallSymbolicSlot<&CallbackSlots::mdlSetInputPortWidth, &SymbolicDimsPair::input>,
     "Unexpected call to mdlSetInputPortSymbolicDimensions"},
    {150, CallSymbolicSlot<&CallbackSlots::mdlSetOutputPortWidth, &SymbolicDimsPair::output>,
     "Unexpected call to mdlSetOutputPortSymbolicDimensions"},
};

// The search is linear and stops at the first matching row; a flag in no row sets the invalid-flag
// text.
void DispatchFlag(BlockStructure* S, int flag)
{
    for (const FlagRow& row : kFlagTable) {
        if (row.flag != flag) continue;
        if (!row.action || !row.action(S)) SetErrorStatus(S, row.text);
        return;
    }
    SetErrorStatus(S, "Invalid flag encountered in dravent");
}

} // namespace

// The value of nlhs alone decides between registration and flag dispatch.
void hvxFunction(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[])
{
    if (nlhs >= 0) {
        RegisterSizes(nlhs, plhs, nrhs, prhs);
        return;
    }
    // A flag call carries the structure in the second output slot and the
    // flag in the fourth input; without them there is nothing to answer.
    if (!plhs || !plhs[1] || nrhs < 4 || !prhs || !prhs[3]) return;
    // For flag calls the second output slot holds the structure pointer itself, not an array.
    auto* S = reinterpret_cast<BlockStructure*>(plhs[1]);
    const double flag = dqvGetScalar(prhs[3]);
    // A flag outside the int range is no flag of the table.
    const bool inRange = flag > std::numeric_limits<int>::min() - 1.0 && flag < std::numeric_limits<int>::max() + 1.0;
    DispatchFlag(S, inRange ? static_cast<int>(flag) : 0);
}

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

namespace {

// Error texts of the two callbacks that report errors of their own; the host
// reads them after the callback has returned.
MessageBuffer gSizesError{};
// Written through ReportBlockError when the execution-system query of sample-time setting fails.
MessageBuffer gSampleTimesError{};

// The option word of a started block, replacing the whole word.
constexpr std::uint32_t kStartOptions = 0x00200000;

// Fixed texts for a C++ exception raised while a callback serves a block;
// they need no memory of their own.
struct FailureTexts {
    // Static strings, so setting them after std::bad_alloc allocates nothing.
    const char* outOfMemory;
    const char* other;
};
// One pair for each callback that runs through ServeBlock.
constexpr FailureTexts kSizingFailure{"Out of memory while sizing the block",
                                      "Internal error while sizing the block"};
constexpr FailureTexts kSampleTimesFailure{"Out of memory while setting the block's sample times",
                                           "Internal error while setting the block's sample times"};
constexpr FailureTexts kStartFailure{"Out of memory while starting the block",
                                     "Internal error while starting the block"};
constexpr FailureTexts kOutputsFailure{"Out of memory while computing the block's outputs",
                                       "Internal error while computing the block's outputs"};
constexpr FailureTexts kVgnFailure{"Out of memory while writing the block's code-generation records",
                                   "Internal error while writing the block's code-generation records"};

// Runs a callback's work so that no C++ exception reaches the host, which may
// be built with another compiler and run-time: an exception becomes the
// block's error with a fixed text, and the registry keeps every object. The
// host's own error signal (hvxErrMsgTxt) is no std::exception and passes.
template <class Work>
void ServeBlock(BlockStructure* S, const FailureTexts& texts, Work&& work)
{
    // Only std::exception types are caught; anything else passes to the caller.
    try {
        work();
    } catch (const std::bad_alloc&) {
        SetErrorStatus(S, texts.outOfMemory);
    } catch (const std::exception&) {
        SetErrorStatus(S, texts.other);
    }
}

} // namespace

// Sizing fixes one sample time and no work vectors, modes or zero crossings. It then purges dead
// handles before looking up this handle, creating the object only when none exists. Because the
// purge queries the host once per registered handle, sizing n blocks makes n(n-1)/2 queries. An
// execution-system error is reported and skips the class's own sizing. A failed creation leaves no
// object, so InitializeSizes is skipped as well.
void mdlInitializeSizes(BlockStructure* S)
{
    ServeBlock(S, kSizingFailure, [S] {
        SetNumSampleTimes(S, 1);
        SetNumIWork(S, 0);
        SetNumRWork(S, 0);
        SetNumPWork(S, 0);
        SetNumModes(S, 0);
        SetNumNonsampledZCs(S, 0);

        const double handle = GetBlockHandle(S);
        PurgeRegistry();
        if (!FindBlockObject(handle)) CreateBlockObject(handle, S);
        for (int i = 0; i < GetNumDialogParams(S); ++i) SetDialogParamTunable(S, i, false);

        std::string execSys, error;
        std::int32_t systemType = kSystemUnknown;
        GetExecutionSystem(handle, execSys, systemType, error);
        if (!error.empty()) return ReportBlockError(S, gSizesError, error);

        if (BaseFcn* block = FindBlockObject(handle)) block->InitializeSizes(S);
    });
}

// A block without an object does nothing. OnHostSystem runs only after the class's sample times,
// and only when the host reports kSystemHost.
void mdlInitializeSampleTimes(BlockStructure* S)
{
    ServeBlock(S, kSampleTimesFailure, [S] {
        const double handle = GetBlockHandle(S);
        BaseFcn* block = FindBlockObject(handle);
        if (!block) return;
        block->InitializeSampleTimes(S);

        std::string execSys, error;
        std::int32_t systemType = kSystemUnknown;
        GetExecutionSystem(handle, execSys, systemType, error);
        if (!error.empty()) return ReportBlockError(S, gSampleTimesError, error);
        if (systemType == kSystemHost) block->OnHostSystem(S);
    });
}

void mdlStart(BlockStructure* S)
{
    ServeBlock(S, kStartFailure, [S] {
        // The option word is replaced, not OR'd, so the bit set at registration is dropped.
        SetOptions(S, kStartOptions);
        if (BaseFcn* block = FindBlockObject(GetBlockHandle(S))) block->Start(S);
    });
}

// Blocks without an object produce no output and no error.
void mdlOutputs(BlockStructure* S, int tid)
{
    ServeBlock(S, kOutputsFailure, [S, tid] {
        if (BaseFcn* block = FindBlockObject(GetBlockHandle(S))) block->Outputs(S, tid);
    });
}

// Deliberately empty; objects stay in the registry after the simulation ends.
void mdlTerminate(BlockStructure*)
{
    // The objects outlive the simulation; the purge and unload remove them.
}

// Code-generation records come from the block's class, if the block has an object.
void mdlVGN(BlockStructure* S)
{
    ServeBlock(S, kVgnFailure, [S] {
        if (BaseFcn* block = FindBlockObject(GetBlockHandle(S))) block->WriteVgnParameters(S);
    });
}

// ---------------------------------------------------------------------------
// Registry and factory
// ---------------------------------------------------------------------------

namespace {

// Bound by the load hook; null before it.
BlockRegistry* gBlockRegistry = nullptr;
// Four opaque pointers held for the library. The setters store them and always return 0; the
// getters return them unchanged.
void* gGlobalPointers[4] = {nullptr, nullptr, nullptr, nullptr};

// Compared in this order; null creator: recognised but not served.
const MaskTypeEntry kMaskTypes[] = {
    {"ZELMARConfig", 0, CreateConfig},
    {"ZELMARSignalRead", 1, CreateSigRead},
    {"ZELMARSignalWrite", 2, CreateSigWrite},
    {"ZELMARPOCStatus", 3, CreatePOCStatus},
    {"ZELMARStartStopNetwork", 4, CreateStartStopNetwork},
    {"ZELMARCommitFrame", 5, CreateCommitFrame},
    {"ZELMARConsistencyReport", 6, nullptr},
    {"ZELMARModelUpdate", 7, nullptr},
    {"ErrorInjection", 11, CreateErrorInjection},
    {"ReadFrameSignals", 12, CreateReadFrameSig},
    {"WriteFrameSignals", 13, CreateWriteFrameSig},
    {"ReadCycleCount", 14, CreateReadCycleCount},
    {"FlexRayReadPDU", 15, CreateReadPdu},
    {"FlexRayWritePDU", 16, CreateWritePdu},
    {"FlexRayPackPDU", 17, CreatePackPdu},
    {"FlexRayUnpackPDU", 18, CreateUnpackPdu},
    {"ZELMARKELConfig", 20, nullptr},
    {"ZELMARKELTunnelRead", 21, nullptr},
    {"ZELMARKELTunnelWrite", 22, nullptr},
    {"ZELMARKELInstRead", 23, nullptr},
    {"ZELMARKELInstWrite", 24, nullptr},
    {"ZELMARStatusCompare", 25, nullptr},
    {"ZELMARCDUIndexCompare", 26, nullptr},
    {"ZELMARFrTime", 27, nullptr},
    {"ZELMARKELSignalManipFcnCall", 28, nullptr},
    {"ZELMARKELBuild", 29, nullptr},
    {"ZELMARKELCleanup", 30, nullptr},
    {"ZELMARKELDescription", 31, nullptr},
    {"ZELMARNMKEL", 32, nullptr},
    {"ZELMARNMRequestComm", 33, nullptr},
};

// Reported by MaskTypeIndex for a null or unlisted mask type.
constexpr int kUnknownMaskType = 255;

// Exact, case-sensitive strcmp in table order; the first match wins.
const MaskTypeEntry* FindMaskType(const char* maskType)
{
    for (const MaskTypeEntry& entry : kMaskTypes)
        if (std::strcmp(maskType, entry.name) == 0) return &entry;
    return nullptr;
}

} // namespace

const MaskTypeEntry* MaskTypeTable(std::size_t& count)
{
    count = std::size(kMaskTypes);
    return kMaskTypes;
}

int MaskTypeIndex(const char* maskType)
{
    // A null mask type is never passed to strcmp.
    const MaskTypeEntry* entry = maskType ? FindMaskType(maskType) : nullptr;
    return entry ? entry->index : kUnknownMaskType;
}

// The mask type is read from the host by handle. Both unlisted and recognised-but-unserved types
// set the same error and return null. Otherwise the registry takes ownership, and the returned
// pointer is a non-owning view.
BaseFcn* CreateBlockObject(double handle, BlockStructure* S)
{
    const std::string maskType = GetBlockMaskType(handle);
    const MaskTypeEntry* entry = FindMaskType(maskType.c_str());
    if (!entry || !entry->create) {
        SetErrorStatus(S, "Invalid ZELMAR MaskType found");
        return nullptr;
    }
    std::unique_ptr<BaseFcn> block = entry->create();
    BaseFcn* raw = block.get();
    gBlockRegistry->emplace(handle, std::move(block));
    return raw;
}

// Returns null until BindBlockRegistry has run, so the callbacks then find no objects.
BaseFcn* FindBlockObject(double handle)
{
    if (!gBlockRegistry) return nullptr;
    const auto it = gBlockRegistry->find(handle);
    return it != gBlockRegistry->end() ? it->second.get() : nullptr;
}

// For each handle, the host evaluates ishandle on it through a global, and both host variables are
// cleared afterwards. Only an answered 0 marks a handle dead; an unanswered query keeps the entry.
// Erasing waits until the loop ends so the map is not changed while it is iterated.
void PurgeRegistry()
{
    BlockRegistry& registry = GetBlockRegistry();
    if (registry.empty()) return;
    std::vector<double> dead;
    for (const auto& entry : registry) {
        const double handle = entry.first;
        HandOverBlockHandle(handle);
        hvxEvalString("global ZelMar_BlockHandle;ZelMar_IsHandle=ishandle(ZelMar_BlockHandle);");
        double isHandle = 1.0;
        const bool answered = GetCallerScalar("ZelMar_IsHandle", isHandle);
        hvxEvalString("clear global ZelMar_BlockHandle;clear ZelMar_IsHandle;");
        if (answered && isHandle == 0.0) dead.push_back(handle);
    }
    for (const double handle : dead) registry.erase(handle);
}

void DeleteAllBlockObjects()
{
    // Lowest handle first; needs no memory, so unloading cannot fail.
    if (!gBlockRegistry) return;
    while (!gBlockRegistry->empty()) gBlockRegistry->erase(gBlockRegistry->begin());
}

// A function-local static, built on first use and shared by the purge and the binding.
BlockRegistry& GetBlockRegistry()
{
    static BlockRegistry registry;
    return registry;
}

// Until this runs, lookups see no registry; the load hook and the benchmark's main both call it.
BlockRegistry& BindBlockRegistry()
{
    gBlockRegistry = &GetBlockRegistry();
    return *gBlockRegistry;
}

// Each getter returns its slot, which stays null until its setter stores a pointer.
void* GetGlobalPointer1() { return gGlobalPointers[0]; }
void* GetGlobalPointer2() { return gGlobalPointers[1]; }
void* GetGlobalPointer3() { return gGlobalPointers[2]; }
void* GetGlobalPointer4() { return gGlobalPointers[3]; }
int SetGlobalPointer1(void* p) { gGlobalPointers[0] = p; return 0; }
int SetGlobalPointer2(void* p) { gGlobalPointers[1] = p; return 0; }
int SetGlobalPointer3(void* p) { gGlobalPointers[2] = p; return 0; }
int SetGlobalPointer4(void* p) { gGlobalPointers[3] = p; return 0; }

// Thread attach and detach reasons fall through untouched.
bool LibraryHook(unsigned long reason)
{
    if (reason == kProcessAttach) BindBlockRegistry();
    else if (reason == kProcessDetach) DeleteAllBlockObjects();
    return true;
}
