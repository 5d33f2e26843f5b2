// The simulation host's per-block structure and the operations a K-function
// uses on it. The layout is the host's; a K-function uses only the inline
// operations below, never the members directly.
#pragma once

#include <cstdint>

class dqvArray;
struct BlockStructure;

namespace dravent {

inline constexpr int kNumSizes = 40;

// Size fields, by index in the sizes vector.
enum SizeField : int {
    kSizeContStates = 0,
    kSizeDiscStates = 1,
    kSizeOutputPorts = 2,
    kSizeInputPorts = 3,
    kSizeCallArgument = 4,
    kSizeSampleTimes = 6,
    kSizeExpectedParams = 7,
    kSizeIWork = 8,
    kSizeRWork = 9,
    kSizePWork = 10,
    kSizeVersion = 19,
    kSizeNonsampledZCs = 20,
    kSizeModes = 22,
    kSizeOptions = 23,
    kSizeFlags = 31,
};

// Generic-function codes.
inline constexpr int kGenericBlockHandle = 21;
inline constexpr int kGenericRegistration = 280;

// Model-information flag bit cleared by SetErrorStatus.
inline constexpr std::uint32_t kModelFlagNoError = 0x1000;

// Dimension information of a dimension-mode port call.
struct DimsInfo {
    int width;
    int numDims;
    const int* dims;
};

// Callback signatures of the slot tables.
using BlockFn = void (*)(BlockStructure* S);
using OutputsFn = void (*)(BlockStructure* S, int tid);
using PortValueFn = void (*)(BlockStructure* S, int port, int value);
using PortDimsFn = void (*)(BlockStructure* S, int port, const DimsInfo* info);
using PortTimeFn = void (*)(BlockStructure* S, int port, double sampleTime, double offsetTime);
using PortFn = void (*)(BlockStructure* S, int port);
struct SymbolicDimsPair;
using SymbolicDimsFn = void (*)(BlockStructure* S, int port, int value, const SymbolicDimsPair* pair);
struct SymbolicDimsPair {
    SymbolicDimsFn input;
    SymbolicDimsFn output;
};

// A port-width slot holds a width function outside dimension mode and a
// dimension-information function in dimension mode (flag word bit 0x1).
union PortWidthSlot {
    PortValueFn width;
    PortDimsFn dims;
};

// One slot per callback of the host; an empty slot is null.
struct CallbackSlots {
    BlockFn mdlInitializeSizes;
    BlockFn mdlInitializeSampleTimes;
    BlockFn mdlGetTimeOfNextVarHit;
    OutputsFn mdlOutputs;
    BlockFn mdlZeroCrossings;
    BlockFn mdlTerminate;
    BlockFn mdlStart;
    BlockFn mdlVGN;
    BlockFn mdlSetWorkWidths;
    BlockFn mdlCheckParameters;
    PortValueFn mdlSetInputPortDataType;
    PortValueFn mdlSetOutputPortDataType;
    PortWidthSlot mdlSetInputPortWidth;
    PortWidthSlot mdlSetOutputPortWidth;
    PortValueFn mdlSetInputPortComplexSignal;
    PortValueFn mdlSetOutputPortComplexSignal;
    PortTimeFn mdlSetInputPortSampleTime;
    PortTimeFn mdlSetOutputPortSampleTime;
};

// Auxiliary slots: frame data, default ports, propagation pass and the
// symbolic-dimension pair.
struct AuxSlots {
    PortValueFn mdlSetInputPortFrameData;
    BlockFn mdlSetDefaultPortDimensionInfo;
    BlockFn mdlSetDefaultPortDataTypes;
    BlockFn mdlSetDefaultPortComplexSignals;
    PortFn mdlInitializePropagationPass;
    const SymbolicDimsPair* symbolicDims;
};

struct InputPortRecord {
    int width;
    int dataType;
    int directFeedthrough;
    std::uint32_t flags;
};

struct OutputPortRecord {
    int width;
    int dataType;
};

// Code-generation writers; each returns 1 when it accepted the write.
// A value's form depends on its code: 0, 1: const char*; 2: const char*
// array of `rows` texts; 3 to 5: double data; 6 to 8: data of `dataType`;
// 9, 10: const ValuePair*. Numeric data is column-major.
using RecordTextWriterFn = int (*)(void* userData, const char* text);
using RecordValueWriterFn = int (*)(void* userData, int code, const char* name, const void* value,
                                    int dataType, int rows, int cols);
using RecordParameterWriterFn = int (*)(void* userData, int code, const char* name, const char* tag,
                                        const void* value, int dataType, int rows, int cols);

struct ValuePair {
    const void* first;
    const void* second;
};

// The host's generic function: code, integer argument, pointer argument.
using GenericFunctionFn = int (*)(BlockStructure* S, int code, int arg, void* ptr);

// Called by a port operation that addresses a port outside the count the
// block declared (`input`: 1 for an input port, 0 for an output port). The
// host sets the block's error, naming the operation and the index, in text
// it keeps itself.
using PortFaultFn = void (*)(BlockStructure* S, const char* operation, int input, int port);

// Shared by the blocks of one model.
struct ModelInfo {
    int simulationMode;                 // 1: sizes call only
    std::uint32_t flags;                // bit 0x1000 cleared by an error
    GenericFunctionFn genericFunction;  // null: no generic function
    RecordTextWriterFn writeText;
    RecordValueWriterFn writeValue;
    RecordParameterWriterFn writeParameter;
    void* writerUserData;
    // Arguments of the current flag call.
    int callValue;
    const DimsInfo* callDims;
    double callSampleTime;
    double callOffsetTime;
    PortFaultFn portFault;              // null: the operation's fixed text
};

using PortCountFn = int (*)(BlockStructure* S, int count);
using CountFn = void (*)(BlockStructure* S, int value);

} // namespace dravent

struct BlockStructure {
    const char* name;                       // the K-function's name
    const char* path;                       // the block's path
    BlockStructure* root;                   // holds the error status
    const char* errorStatus;
    dravent::ModelInfo* modelInfo;
    std::int32_t sizes[dravent::kNumSizes];
    dravent::InputPortRecord* inputPorts;   // sizes[kSizeInputPorts] records
    dravent::OutputPortRecord* outputPorts; // sizes[kSizeOutputPorts] records
    int numDialogParams;
    const dqvArray** dialogParams;
    std::uint32_t* dialogParamAttributes;   // null: no attribute words
    double* sampleTimes;                    // null: no sample-time arrays
    double* offsetTimes;
    dravent::PortCountFn setInputPortCount;
    dravent::PortCountFn setOutputPortCount;
    dravent::CountFn registerCount;         // null: no count registration
    void* hostEntry;                        // null: no host entry
    dravent::CallbackSlots slots;
    dravent::AuxSlots aux;
};

// ---- operations ------------------------------------------------------------

inline const char* GetStructureName(const BlockStructure* S) { return S->name; }
inline const char* GetBlockPath(const BlockStructure* S) { return S->path; }

inline bool SetInputPortCount(BlockStructure* S, int n) { return S->setInputPortCount(S, n) != 0; }
inline bool SetOutputPortCount(BlockStructure* S, int n) { return S->setOutputPortCount(S, n) != 0; }
inline int GetInputPortCount(const BlockStructure* S) { return S->sizes[dravent::kSizeInputPorts]; }
inline int GetOutputPortCount(const BlockStructure* S) { return S->sizes[dravent::kSizeOutputPorts]; }

// Defined with the other error-status operations below.
inline void SetErrorStatus(BlockStructure* S, const char* text);

namespace dravent {

// A port operation: its name, its side, and the error text it sets on a
// structure whose host offers no port-fault function (the plug-in's
// stand-alone structure), a constant that outlives any call.
struct PortOperation {
    const char* name;
    bool input;
    const char* fixedText;
};
inline constexpr PortOperation kSetInputPortWidth{"SetInputPortWidth", true,
                                                  "SetInputPortWidth: the input port does not exist"};
inline constexpr PortOperation kSetOutputPortWidth{"SetOutputPortWidth", false,
                                                   "SetOutputPortWidth: the output port does not exist"};
inline constexpr PortOperation kSetInputPortDataType{"SetInputPortDataType", true,
                                                     "SetInputPortDataType: the input port does not exist"};
inline constexpr PortOperation kSetOutputPortDataType{"SetOutputPortDataType", false,
                                                      "SetOutputPortDataType: the output port does not exist"};
inline constexpr PortOperation kSetInputPortDirectFeedthrough{
    "SetInputPortDirectFeedthrough", true, "SetInputPortDirectFeedthrough: the input port does not exist"};
inline constexpr PortOperation kSetInputPortFlag{"SetInputPortFlag", true,
                                                 "SetInputPortFlag: the input port does not exist"};

// A port outside the declared count (a negative index included) is the
// block's fault: it gets an error, and no record is touched.
inline void PortFault(BlockStructure* S, const PortOperation& operation, int port)
{
    if (S->modelInfo && S->modelInfo->portFault)
        S->modelInfo->portFault(S, operation.name, operation.input ? 1 : 0, port);
    else
        SetErrorStatus(S, operation.fixedText);
}

inline InputPortRecord* InputPort(BlockStructure* S, int port, const PortOperation& operation)
{
    if (S->inputPorts && port >= 0 && port < GetInputPortCount(S)) return &S->inputPorts[port];
    PortFault(S, operation, port);
    return nullptr;
}
inline OutputPortRecord* OutputPort(BlockStructure* S, int port, const PortOperation& operation)
{
    if (S->outputPorts && port >= 0 && port < GetOutputPortCount(S)) return &S->outputPorts[port];
    PortFault(S, operation, port);
    return nullptr;
}

} // namespace dravent

inline void SetInputPortWidth(BlockStructure* S, int port, int width)
{
    if (auto* p = dravent::InputPort(S, port, dravent::kSetInputPortWidth)) p->width = width;
}
inline void SetOutputPortWidth(BlockStructure* S, int port, int width)
{
    if (auto* p = dravent::OutputPort(S, port, dravent::kSetOutputPortWidth)) p->width = width;
}
inline void SetInputPortDataType(BlockStructure* S, int port, int type)
{
    if (auto* p = dravent::InputPort(S, port, dravent::kSetInputPortDataType)) p->dataType = type;
}
inline void SetOutputPortDataType(BlockStructure* S, int port, int type)
{
    if (auto* p = dravent::OutputPort(S, port, dravent::kSetOutputPortDataType)) p->dataType = type;
}
inline void SetInputPortDirectFeedthrough(BlockStructure* S, int port, int on)
{
    if (auto* p = dravent::InputPort(S, port, dravent::kSetInputPortDirectFeedthrough)) p->directFeedthrough = on;
}
inline void SetInputPortFlag(BlockStructure* S, int port, std::uint32_t bit)
{
    if (auto* p = dravent::InputPort(S, port, dravent::kSetInputPortFlag)) p->flags |= bit;
}

inline void SetNumContStates(BlockStructure* S, int n) { S->sizes[dravent::kSizeContStates] = n; }
inline void SetNumDiscStates(BlockStructure* S, int n) { S->sizes[dravent::kSizeDiscStates] = n; }
inline void SetNumSampleTimes(BlockStructure* S, int n) { S->sizes[dravent::kSizeSampleTimes] = n; }
inline void SetNumExpectedParams(BlockStructure* S, int n) { S->sizes[dravent::kSizeExpectedParams] = n; }
inline void SetNumIWork(BlockStructure* S, int n) { S->sizes[dravent::kSizeIWork] = n; }
inline void SetNumRWork(BlockStructure* S, int n) { S->sizes[dravent::kSizeRWork] = n; }
inline void SetNumPWork(BlockStructure* S, int n) { S->sizes[dravent::kSizePWork] = n; }
inline void SetNumNonsampledZCs(BlockStructure* S, int n) { S->sizes[dravent::kSizeNonsampledZCs] = n; }
inline void SetNumModes(BlockStructure* S, int n) { S->sizes[dravent::kSizeModes] = n; }
inline int GetNumIWork(const BlockStructure* S) { return S->sizes[dravent::kSizeIWork]; }
inline int GetNumRWork(const BlockStructure* S) { return S->sizes[dravent::kSizeRWork]; }
inline int GetNumPWork(const BlockStructure* S) { return S->sizes[dravent::kSizePWork]; }

// Calls the further count registration when the structure offers one.
inline void RegisterCount(BlockStructure* S, int value)
{
    if (S->registerCount) S->registerCount(S, value);
}

// Index 0 only; nothing happens without sample-time arrays.
inline void SetSampleTime(BlockStructure* S, int index, double t)
{
    if (S->sampleTimes && index == 0) S->sampleTimes[0] = t;
}
inline void SetOffsetTime(BlockStructure* S, int index, double t)
{
    if (S->offsetTimes && index == 0) S->offsetTimes[0] = t;
}

inline int GetNumDialogParams(const BlockStructure* S) { return S->numDialogParams; }
// Null for an index outside the parameters.
inline const dqvArray* GetDialogParam(const BlockStructure* S, int index)
{
    return (S->dialogParams && index >= 0 && index < S->numDialogParams) ? S->dialogParams[index] : nullptr;
}
// Marks a parameter non-tunable (true is not offered); a structure without
// attribute words is left unchanged. A parameter outside the count is the
// block's fault, as a real host would write past its attribute words: the
// block gets an error, and no word changes.
inline void SetDialogParamTunable(BlockStructure* S, int index, bool tunable)
{
    if (tunable || !S->dialogParamAttributes) return;
    if (index < 0 || index >= S->numDialogParams) {
        SetErrorStatus(S, "SetDialogParamTunable: the dialog parameter does not exist");
        return;
    }
    std::uint32_t& word = S->dialogParamAttributes[index];
    word = (word & ~std::uint32_t{0x6}) | 0x1;
}

inline std::uint32_t GetOptions(const BlockStructure* S) { return static_cast<std::uint32_t>(S->sizes[dravent::kSizeOptions]); }
inline void SetOptions(BlockStructure* S, std::uint32_t w) { S->sizes[dravent::kSizeOptions] = static_cast<std::int32_t>(w); }
inline std::uint32_t GetFlags(const BlockStructure* S) { return static_cast<std::uint32_t>(S->sizes[dravent::kSizeFlags]); }
inline void SetFlags(BlockStructure* S, std::uint32_t w) { S->sizes[dravent::kSizeFlags] = static_cast<std::int32_t>(w); }

// The text must outlive the callback; the host reads it afterwards.
inline void SetErrorStatus(BlockStructure* S, const char* text)
{
    BlockStructure* root = S->root ? S->root : S;
    if (root->modelInfo) root->modelInfo->flags &= ~dravent::kModelFlagNoError;
    root->errorStatus = text;
}
inline const char* GetErrorStatus(const BlockStructure* S)
{
    const BlockStructure* root = S->root ? S->root : S;
    return root->errorStatus;
}

inline bool HasGenericFunction(const BlockStructure* S) { return S->modelInfo && S->modelInfo->genericFunction; }
inline int CallGenericFunction(BlockStructure* S, int code, int arg, void* ptr)
{
    return HasGenericFunction(S) ? S->modelInfo->genericFunction(S, code, arg, ptr) : 0;
}
// The block's handle from the generic function; 0 without one.
inline double GetBlockHandle(BlockStructure* S)
{
    double handle = 0.0;
    CallGenericFunction(S, dravent::kGenericBlockHandle, 0, &handle);
    return handle;
}
inline int GetSimulationMode(const BlockStructure* S) { return S->modelInfo ? S->modelInfo->simulationMode : 0; }
inline bool HasHostEntry(const BlockStructure* S) { return S->hostEntry != nullptr; }

// The code generator's writers, user data first; 0 when the model offers none.
inline int RecordTextWriter(BlockStructure* S, const char* text)
{
    auto* mi = S->modelInfo;
    return (mi && mi->writeText) ? mi->writeText(mi->writerUserData, text) : 0;
}
inline int RecordValueWriter(BlockStructure* S, int code, const char* name, const void* value, int dataType,
                             int rows, int cols)
{
    auto* mi = S->modelInfo;
    return (mi && mi->writeValue) ? mi->writeValue(mi->writerUserData, code, name, value, dataType, rows, cols) : 0;
}
inline int RecordParameterWriter(BlockStructure* S, int code, const char* name, const char* tag,
                                 const void* value, int dataType, int rows, int cols)
{
    auto* mi = S->modelInfo;
    return (mi && mi->writeParameter)
               ? mi->writeParameter(mi->writerUserData, code, name, tag, value, dataType, rows, cols)
               : 0;
}
