// PDU pack block: one scalar input per signal, one uint8 PDU output of
// "PduLength" bytes. Mask fields, steps and record: pdu_signals_block.cpp.
#include "block_classes.h"
#include "pdu_signals_block.h"

namespace {

class PackPdu final : public PduSignalsBlock<PackPdu> {
public:
    static constexpr PduSignalsKind kKind = {
        /*pduIsInput*/ false,
        "Error in Pack PDU block: Mismatch in data type string length: String read: %s, number of signals: %d, "
        "PDU label: %s\n",
        "Error in Pack PDU block: Mismatch in signal offsets string length: String read: %s, number of signals: %d, "
        "PDU label: %s\n",
        "Error in Pack PDU block: Mismatch in signal endianess string length: String read: %s, number of signals: "
        "%d, PDU label: %s\n",
    };
};

} // namespace

std::unique_ptr<BaseFcn> CreatePackPdu()
{
    return std::make_unique<PackPdu>();
}
