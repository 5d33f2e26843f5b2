// What the signal read and write blocks share: an inherited sample time
// with offset 0; one signal port, whose data type depends on the block's
// system type and its "UseCoded" check box, and a second port after it when
// the block's own check box is on; and a record of mask fields alone.
#pragma once

#include "block_shapes.h"

#include <cstdint>

// Sample time -1.0 with offset 0.0 and the inherited-sample-time flag bits;
// dialog parameter 1 is not read.
void InheritedSampleTimeWithoutOffset(BlockStructure* S);

// Asks the execution system of the block and stores its code in
// `systemType`. On "host", "opalrt" and "krt" without coded access the
// signal port is double; otherwise its type is named by "DataType", and the
// query's error text, if any, is reported at that lookup. False after an
// error reported in `buffer`.
bool SignalPortDataType(BlockStructure* S, bool useCoded, std::int32_t& systemType, MessageBuffer& buffer,
                        std::int32_t& type);

// What tells the two blocks apart.
struct SignalBlockKind {
    // true: the signal comes in, with direct feedthrough, and there is no
    // output (write); false: no input, the signal goes out (read).
    bool signalIsInput;
    // The check box that adds the second port, and that port's data type.
    const char* secondPortField;
    std::int32_t secondPortType;
};

// InitializeSizes of both blocks; errors are reported in `buffer`.
void SizeSignalBlock(BlockStructure* S, const SignalBlockKind& kind, std::int32_t& systemType,
                     MessageBuffer& buffer);

template <class Derived, const MaskRecord& Record>
class SignalBlock : public RecordOnlyBlock<Derived, Record> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        SizeSignalBlock(S, Derived::kKind, this->systemType, this->sizesMessage);
    }
    void InitializeSampleTimes(BlockStructure* S) override { InheritedSampleTimeWithoutOffset(S); }
};
