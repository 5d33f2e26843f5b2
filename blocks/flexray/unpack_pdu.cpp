// PDU unpack block, the mirror of the pack block: one uint8 PDU input of
// "PduLength" bytes, one scalar output per signal. Mask fields, steps and
// record: pdu_signals_block.cpp.
#include "block_classes.h"
#include "pdu_signals_block.h"

namespace {

class UnpackPdu final : public PduSignalsBlock<UnpackPdu> {
public:
    // The byte-order message is the pack block's own text.
    static constexpr PduSignalsKind kKind = {
        /*pduIsInput*/ true,
        "Error in Unpack PDU block: Mismatch in data type string length: String read: %s, number of signals: %d, "
        "PDU label: %s\n",
        "Error in Unpack PDU block: Mismatch in signal offsets string length: String read: %s, number of signals: "
        "%d, PDU label: %s\n",
        "Error in Pack PDU block: Mismatch in signal endianess string length: String read: %s, number of signals: "
        "%d, PDU label: %s\n",
    };
};

} // namespace

std::unique_ptr<BaseFcn> CreateUnpackPdu()
{
    return std::make_unique<UnpackPdu>();
}
