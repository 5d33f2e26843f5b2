// The K-function: its entry, the host callbacks, the block registry with its
// factory, and the library's load and unload hook.
#pragma once

#include "base_fcn.h"
#include "export.h"

#include <cmath>
#include <map>
#include <memory>

class dqvArray;
struct BlockStructure;

extern "C" {
// The entry the host calls: a size registration (nlhs >= 0) or a callback
// flag (nlhs < 0, the block structure in plhs[1]).
ZELMAR_EXPORT void hvxFunction(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[]);
}

inline constexpr const char* kKFunctionName = "zelmar_blocks";
inline constexpr int kStructureVersion = 8480229;

// Size registration: argument checks, structure, callbacks, sizes vector.
void RegisterSizes(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[]);
BlockStructure* CreateStandaloneStructure(int nrhs, const dqvArray* prhs[]);
int StandaloneSetInputPortCount(BlockStructure* S, int count);
int StandaloneSetOutputPortCount(BlockStructure* S, int count);
void VarHitStub(BlockStructure* S);
void ZeroCrossingsStub(BlockStructure* S);

// Host callbacks.
void mdlInitializeSizes(BlockStructure* S);
void mdlInitializeSampleTimes(BlockStructure* S);
void mdlStart(BlockStructure* S);
void mdlOutputs(BlockStructure* S, int tid);
void mdlTerminate(BlockStructure* S);
void mdlVGN(BlockStructure* S);

// Orders handles by <, with every NaN after all numbers and equal to each other.
struct HandleLess {
    bool operator()(double a, double b) const
    {
        if (std::isnan(a)) return false;
        return std::isnan(b) || a < b;
    }
};

// Block handle -> the block's object; the registry owns the objects.
using BlockRegistry = std::map<double, std::unique_ptr<BaseFcn>, HandleLess>;

// One entry of the mask-type table: name, index, and the class it creates
// (null for a mask type that is recognised but not served).
struct MaskTypeEntry {
    const char* name;
    int index;
    std::unique_ptr<BaseFcn> (*create)();
};

// The 30 recognised mask types, in lookup order.
const MaskTypeEntry* MaskTypeTable(std::size_t& count);

// Index of a mask type (0-7, 11-18, 20-33), 255 when not recognised.
int MaskTypeIndex(const char* maskType);

// Creates and registers the object for the block's mask type; sets
// "Invalid ZELMAR MaskType found" and returns null when there is no class.
BaseFcn* CreateBlockObject(double handle, BlockStructure* S);

// The object registered for `handle`, or null; inserts nothing.
BaseFcn* FindBlockObject(double handle);

// Deletes the objects of handles that the host no longer knows.
void PurgeRegistry();
// Deletes every object, in ascending handle order.
void DeleteAllBlockObjects();

BlockRegistry& GetBlockRegistry();
// Binds the process-wide registry pointer to the static registry.
BlockRegistry& BindBlockRegistry();

void* GetGlobalPointer1();
void* GetGlobalPointer2();
void* GetGlobalPointer3();
void* GetGlobalPointer4();
int SetGlobalPointer1(void* p);
int SetGlobalPointer2(void* p);
int SetGlobalPointer3(void* p);
int SetGlobalPointer4(void* p);

// Load and unload: reason 1 binds the registry, reason 0 deletes every
// object, any other reason does nothing. Always true.
inline constexpr unsigned long kProcessDetach = 0;
inline constexpr unsigned long kProcessAttach = 1;
inline constexpr unsigned long kThreadAttach = 2;
inline constexpr unsigned long kThreadDetach = 3;
bool LibraryHook(unsigned long reason);
