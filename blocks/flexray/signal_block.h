// What the signal read and write blocks share: an inherited sample time
// with offset 0, and the data type of the signal port, which depends on the
// block's system type and its "UseCoded" check box.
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

template <class Derived>
class SignalBlock : public BlockClass<Derived> {
public:
    void InitializeSampleTimes(BlockStructure* S) override { InheritedSampleTimeWithoutOffset(S); }

protected:
    bool SignalDataType(BlockStructure* S, bool useCoded, std::int32_t& type)
    {
        return SignalPortDataType(S, useCoded, this->systemType, this->sizesMessage, type);
    }
};
