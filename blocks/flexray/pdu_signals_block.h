// The common class of the PDU pack and unpack blocks: a uint8 PDU port of
// "PduLength" bytes on one side and one scalar port per signal on the other.
// Their record carries, per signal, the offset, the byte-order code and the
// element size of the signal's data type.
#pragma once

#include "block_shapes.h"

#include <cstdint>
#include <vector>

// What tells the two blocks apart.
struct PduSignalsKind {
    // true: the PDU comes in and the signals go out (unpack); false: the
    // signals come in and the PDU goes out (pack).
    bool pduIsInput;
    // Count messages, each filled with the field's text, the signal count
    // and the "PduLabel" text.
    const char* dataTypeCountMessage;
    const char* offsetCountMessage;
    const char* byteOrderCountMessage;
};

// What sizing keeps for the parameter settings.
struct PduSignals {
    // Set as soon as the host accepts the signal ports.
    std::uint32_t numberOfSignals = 0;
    std::vector<std::uint32_t> signalOffsets;
    std::vector<std::uint32_t> signalByteOrders;
    std::vector<std::uint8_t> signalElementSizes;
};

// InitializeSizes of both blocks; errors are reported in `buffer`.
void SizePduSignalsBlock(BlockStructure* S, BaseFcn& block, const PduSignalsKind& kind, PduSignals& signals,
                         MessageBuffer& buffer);

// WriteVgnParameters of both blocks: the record, then the three per-signal
// vectors when the record was taken. Errors are reported in `buffer`.
void WritePduSignalsParameters(BlockStructure* S, const PduSignals& signals, MessageBuffer& buffer);

template <class Derived>
class PduSignalsBlock : public BlockClass<Derived> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        SizePduSignalsBlock(S, *this, Derived::kKind, signals_, this->sizesMessage);
    }
    void WriteVgnParameters(BlockStructure* S) override
    {
        WritePduSignalsParameters(S, signals_, this->vgnMessage);
    }

private:
    PduSignals signals_;
};
