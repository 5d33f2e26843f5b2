// The two ways the host calls a K-function entry for a block.
#include "dravent/host.h"

#include <memory>

namespace dravent {
namespace {

// OwnedArray destroys each array built for a call on every return path.
struct ArrayDeleter {
    void operator()(dqvArray* a) const { dqvDestroyArray(a); }
};
using OwnedArray = std::unique_ptr<dqvArray, ArrayDeleter>;

OwnedArray Empty() { return OwnedArray(dqvCreateDoubleMatrix(0, 0, dqvREAL)); }

} // namespace

// Clears the error status, then passes the structure reference as the second input with flag 0,
// asking for one output. The output is copied only if it is a double array with data, and is
// destroyed afterwards.
SizeResult RegisterSizes(quillon::EntryFunction entry, HostBlock& block)
{
    block.ClearErrorStatus();
    OwnedArray first = Empty();
    OwnedArray third = Empty();
    OwnedArray flag(dqvCreateDoubleScalar(0.0));
    const dqvArray* prhs[4] = {first.get(), block.StructureReference(), third.get(), flag.get()};
    dqvArray* plhs[1] = {nullptr};

    SizeResult result;
    result.hostError = quillon::CallEntry(entry, 1, plhs, 4, prhs);
    OwnedArray sizes(plhs[0]);
    if (sizes && dqvGetClassID(sizes.get()) == dqvDOUBLE_CLASS) {
        const auto* data = static_cast<const double*>(sizes->get_pdata());
        if (data) result.sizes.assign(data, data + dqvGetNumberOfElements(sizes.get()));
    }
    return result;
}

std::optional<std::string> CallFlag(quillon::EntryFunction entry, HostBlock& block, int flag, int callArgument)
{
    block.ClearErrorStatus();
    BlockStructure* S = block.S();
    // The call argument is written into the structure's sizes before the call, so the entry can
    // read it.
    S->sizes[kSizeCallArgument] = callArgument;
    OwnedArray first = Empty();
    OwnedArray second = Empty();
    OwnedArray third = Empty();
    OwnedArray flagValue(dqvCreateDoubleScalar(static_cast<double>(flag)));
    const dqvArray* prhs[4] = {first.get(), second.get(), third.get(), flagValue.get()};
    // The second output slot carries the structure itself, not an array.
    dqvArray* plhs[2] = {nullptr, reinterpret_cast<dqvArray*>(S)};
    // An output count of -1 is passed, with the structure pointer in the second output slot.
    return quillon::CallEntry(entry, -1, plhs, 4, prhs);
}

} // namespace dravent
