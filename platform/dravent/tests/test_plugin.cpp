// A small K-function for the driver's tests. It speaks the host protocol the
// way the blockset does and is steered by its mask (all fields texts):
//   Inputs, Outputs   port counts ("0" when absent); Width: input width
//   Warn              issues this warning while sizing
//   Throw             raises this text with hvxErrMsgTxt while sizing
//   Fail, FailAt      sets error Fail in callback FailAt (size, sampleTimes,
//                     start, outputs, terminate, vgn; default size)
//   ReportTask        "on": outputs warns "task N"
//   StrayInput,       while sizing, also sets the width of this input port /
//   StrayOutput       the data type of this output port, declared or not
// Every error text goes through one static buffer shared by all blocks.
// Size entry 9 (real work) reports the simulation mode and entry 10 (pointer
// work) whether the structure offers the count registration.
#include "dravent/block_structure.h"
#include "quillon/quillon.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#if defined(_WIN32)
#  define TEST_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#  define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

char gError[256];

void Fail(BlockStructure* S, const std::string& text)
{
    std::snprintf(gError, sizeof gError, "%s", text.c_str());
    SetErrorStatus(S, gError);
}

// A mask field as text; false when absent or not a text.
bool Field(BlockStructure* S, const char* name, std::string& out)
{
    const dqvArray* mask = GetDialogParam(S, 0);
    const int n = dqvGetFieldNumber(mask, name);
    if (n < 0) return false;
    char* text = dqvArrayToString(mask->get_struct_field_by_number(0, n));
    if (!text) return false;
    out = text;
    dqvFree(text);
    return true;
}

std::string FieldOr(BlockStructure* S, const char* name, const char* fallback)
{
    std::string v;
    return Field(S, name, v) ? v : fallback;
}

// Sets the error when the mask asks for one in callback `at`.
bool FailsAt(BlockStructure* S, const char* at)
{
    std::string text;
    if (!Field(S, "Fail", text) || FieldOr(S, "FailAt", "size") != at) return false;
    Fail(S, text);
    return true;
}

void PutHandle(double handle)
{
    dqvArray* h = dqvCreateDoubleScalar(handle);
    hvxPutVariable("global", "ZelMar_BlockHandle", h);
    dqvDestroyArray(h);
}

bool CallerText(const char* name, std::string& out)
{
    const dqvArray* v = hvxGetVariable("caller", name);
    if (!v) return false;
    char* text = dqvArrayToString(v);
    out = text ? text : "";
    dqvFree(text);
    return true;
}

void mdlInitializeSizes(BlockStructure* S)
{
    const double handle = GetBlockHandle(S);
    SetNumSampleTimes(S, 1);
    SetNumRWork(S, GetSimulationMode(S));
    SetNumPWork(S, S->registerCount ? 1 : 0);
    for (int i = 0; i < GetNumDialogParams(S); ++i) SetDialogParamTunable(S, i, false);

    const dqvArray* mask = GetDialogParam(S, 0);
    if (!mask || !mask->get_pdata()) return Fail(S, "mask holds no data");

    std::string maskType;
    PutHandle(handle);
    hvxEvalString("global ZelMar_BlockHandle;ZelMar_BlockMaskType=get_param(ZelMar_BlockHandle,'MaskType');");
    const bool known = CallerText("ZelMar_BlockMaskType", maskType);
    hvxEvalString("clear global ZelMar_BlockHandle; clear ZelMar_BlockMaskType;");
    if (!known) return Fail(S, "mask type unknown");
    if (maskType.compare(0, 4, "Test") != 0) return Fail(S, "unexpected mask type " + maskType);

    std::string error = "script failed", sysType;
    PutHandle(handle);
    hvxEvalString("global ZelMar_BlockHandle;[ZelMar_ErrMsg,ZelMar_ExecSys,ZelMar_SysType]="
                  "zelmar_get_execsys2(ZelMar_BlockHandle);");
    CallerText("ZelMar_ErrMsg", error);
    CallerText("ZelMar_SysType", sysType);
    hvxEvalString("clear global ZelMar_BlockHandle;clear ZelMar_ExecSys ZelMar_SysType ZelMar_ErrMsg;");
    if (!error.empty()) return Fail(S, error);

    std::string text;
    if (Field(S, "Throw", text)) hvxErrMsgTxt(text.c_str());
    if (Field(S, "Warn", text)) hvxWarnMsgTxt(text.c_str());

    for (const char* key : {"Inputs", "Outputs"}) {
        std::string v;
        if (!Field(S, key, v) && dqvGetFieldNumber(mask, key) >= 0) return Fail(S, std::string(key) + " is not a text");
    }
    const int inputs = std::atoi(FieldOr(S, "Inputs", "0").c_str());
    const int outputs = std::atoi(FieldOr(S, "Outputs", "0").c_str());
    // A refused count is the host's to report, as in the real plug-in.
    if (!SetInputPortCount(S, inputs) || !SetOutputPortCount(S, outputs)) return;
    for (int i = 0; i < inputs; ++i) {
        SetInputPortWidth(S, i, std::atoi(FieldOr(S, "Width", "1").c_str()));
        SetInputPortDataType(S, i, 8);
        SetInputPortDirectFeedthrough(S, i, 1);
        SetInputPortFlag(S, i, 0x20);
    }
    for (int i = 0; i < outputs; ++i) {
        SetOutputPortWidth(S, i, 3);
        SetOutputPortDataType(S, i, 7);
    }
    std::string stray;
    if (Field(S, "StrayInput", stray)) SetInputPortWidth(S, std::atoi(stray.c_str()), 4);
    if (Field(S, "StrayOutput", stray)) SetOutputPortDataType(S, std::atoi(stray.c_str()), 3);
    SetNumIWork(S, 1);
    RegisterCount(S, 7);
    SetOptions(S, 0x280020);
    SetFlags(S, 0x100000);
    FailsAt(S, "size");
}

void mdlInitializeSampleTimes(BlockStructure* S)
{
    const dqvArray* st = GetDialogParam(S, 1);
    SetSampleTime(S, 0, st ? dqvGetScalar(st) : -1.0);
    SetOffsetTime(S, 0, 0.0);
    FailsAt(S, "sampleTimes");
}

void mdlStart(BlockStructure* S)
{
    SetOptions(S, 0x200000);
    FailsAt(S, "start");
}

void mdlOutputs(BlockStructure* S, int tid)
{
    if (FieldOr(S, "ReportTask", "off") == "on") hvxWarnMsgTxt(("task " + std::to_string(tid)).c_str());
    FailsAt(S, "outputs");
}

void mdlTerminate(BlockStructure* S)
{
    FailsAt(S, "terminate");
}

// One record of every kind the code generator takes.
void mdlVGN(BlockStructure* S)
{
    if (FailsAt(S, "vgn")) return;
    RecordTextWriter(S, "TestParameters {\n  Kind \"test\"\n}\n");
    RecordValueWriter(S, 0, "Label", "alpha", 0, 1, 1);
    RecordValueWriter(S, 1, "Name", "PreviousTriggerValue", 0, 1, 1);
    const char* list[] = {"a", "b", "c"};
    RecordValueWriter(S, 2, "List", list, 0, 3, 1);
    const double gain = 2.5;
    RecordValueWriter(S, 3, "Gain", &gain, 0, 1, 1);
    const double vec[] = {1.5, -2.0, std::numeric_limits<double>::infinity()};
    RecordValueWriter(S, 4, "Vec", vec, 0, 3, 1);
    const double mat[] = {1, 2, 3, 4};
    RecordValueWriter(S, 5, "Mat", mat, 0, 2, 2);
    const std::int32_t one = 1;
    RecordValueWriter(S, 6, "NumIWorkDefines", &one, 6, 1, 1);
    const std::uint8_t bytes[] = {1, 255, 0};
    RecordValueWriter(S, 7, "Bytes", bytes, 3, 3, 1);
    const std::int16_t shorts[] = {-1, 2, -3, 4};
    RecordValueWriter(S, 8, "Shorts", shorts, 4, 2, 2);
    const std::uint32_t first[] = {1, 4294967295u};
    const std::uint32_t second[] = {2, 3};
    const dravent::ValuePair both{first, second};
    RecordValueWriter(S, 9, "Pair", &both, 7 | 0x10000, 2, 1);
    const float halves[] = {0.5f, 1.25f};
    const dravent::ValuePair firstOnly{halves, nullptr};
    RecordValueWriter(S, 10, "PairM", &firstOnly, 1, 1, 2);
    const std::int8_t offsets[] = {-1, -128};
    RecordParameterWriter(S, 7, "Offsets", "Tunable", offsets, 2, 2, 1);
    RecordTextWriter(S, "}\n");
}

} // namespace

TEST_PLUGIN_EXPORT void hvxFunction(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[])
{
    if (nlhs < 0) {
        auto* S = reinterpret_cast<BlockStructure*>(plhs[1]);
        switch (static_cast<int>(dqvGetScalar(prhs[3]))) {
        case 101: return mdlInitializeSampleTimes(S);
        case 104: return mdlOutputs(S, S->sizes[dravent::kSizeCallArgument]);
        case 107: return mdlTerminate(S);
        case 117: return mdlStart(S);
        case 119: return mdlVGN(S);
        default: return SetErrorStatus(S, "Invalid flag encountered in dravent");
        }
    }
    if (nrhs < 4) hvxErrMsgTxt("test plug-in: needs 4 inputs");
    const dqvArray* ref = prhs[1];
    const auto* d = static_cast<const double*>(ref->get_pdata());
    if (ref->get_dimensions()[0] != 3 || !d || d[2] != 8480229.0) hvxErrMsgTxt("test plug-in: no host structure");
    const auto low = static_cast<std::uint32_t>(static_cast<std::int32_t>(d[0]));
    const auto high = static_cast<std::uint32_t>(static_cast<std::int32_t>(d[1]));
    auto* S = reinterpret_cast<BlockStructure*>(static_cast<std::uintptr_t>((std::uint64_t{high} << 32) | low));
    if (std::strcmp(GetStructureName(S), "zelmar_blocks") != 0) hvxErrMsgTxt("test plug-in: wrong structure name");

    S->sizes[dravent::kSizeVersion] = 8480229;
    mdlInitializeSizes(S);
    dqvArray* sizes = dqvCreateDoubleMatrix(40, 1, dqvREAL);
    SetOptions(S, GetOptions(S) | 0x2000);
    auto* out = static_cast<double*>(sizes->get_pdata());
    for (int i = 0; i < dravent::kNumSizes; ++i) out[i] = S->sizes[i];
    out[dravent::kSizeOptions] = GetOptions(S);
    plhs[0] = sizes;
}
