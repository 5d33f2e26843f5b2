#include "pdu_signals_block.h"

#include "dravent/block_structure.h"
#include "block_shapes.h"
#include "mask_values.h"
#include "pdu_port.h"
#include "record_writers.h"

#include <string>

namespace {

// Mask fields of the record, in reading order.
constexpr const char* kRecordFields[] = {"MaskType", "ConfigValid", "PduLabel", "NumberOfSignals", "QPLInitFile",
                                         "QPLFile"};

// The "PduLabel" value stands two columns left of the others.
constexpr MaskRecord kRecord{kRecordFields, R"(ZELMARKFunParameters {
        MaskType           "%{MaskType}"
        ConfigValid        %{ConfigValid}
        PduLabel         "%{PduLabel}"
        NumberOfSignals    %{NumberOfSignals}
        QPLInitFile        "%{QPLInitFile}"
        QPLFile            "%{QPLFile}"
      }
)"};
static_assert(RecordFits(kRecord));

// No work vectors, no further count registration, modes set, systemType kept.
constexpr SizesEnd kSizesEnd{0, 0, false, true, false};

} // namespace

void SizePduSignalsBlock(BlockStructure* S, BaseFcn& block, const PduSignalsKind& kind, PduSignals& signals,
                         MessageBuffer& buffer)
{
    const PortSide& pdu = kind.pduIsInput ? kInputPorts : kOutputPorts;
    const PortSide& signalPorts = kind.pduIsInput ? kOutputPorts : kInputPorts;

    if (!CheckParamCount(S, buffer)) return;

    if (!pdu.setCount(S, 1)) return;
    if (!DeclarePduPort(S, pdu, buffer)) return;
    std::string pduLabel;
    if (!ReadPduLabel(S, pduLabel, buffer)) return;

    // A PDU coming in is marked in every mode, the sizes-only one included.
    if (kind.pduIsInput) {
        SetInputPortFlag(S, 0, kTriggerPortFlag);
        SetInputPortDirectFeedthrough(S, 0, 1);
    }

    // A mask without data declares no signal ports.
    if (!HasMaskData(S)) {
        signalPorts.setCount(S, 0);
        return;
    }

    std::string numberText;
    std::uint32_t n = 0;
    if (!ReadUint32Field(S, "NumberOfSignals", numberText, n, buffer)) return;
    // A count above the int range reaches the host as a negative count,
    // which the host refuses.
    if (!signalPorts.setCount(S, static_cast<int>(n))) return;
    signals.numberOfSignals = n;
    for (std::uint32_t i = 0; i < n; ++i) signalPorts.setWidth(S, static_cast<int>(i), 1);

    if (IsSizesCallOnly(S)) {
        // Sizes only: no data-type, offset or byte-order field is read.
        for (std::uint32_t i = 0; i < n; ++i) signalPorts.setDataType(S, static_cast<int>(i), kDouble);
    } else {
        // A list of other than n entries: the kind's message with the list's
        // text, n and the label.
        auto countMatches = [&](std::size_t count, const char* message, const std::string& text) {
            if (count == n) return true;
            ReportBlockErrorFormat(S, buffer, message, text.c_str(), static_cast<int>(n), pduLabel.c_str());
            return false;
        };

        std::string typesText;
        std::vector<std::int32_t> types;
        if (!ReadSignalDataTypes(S, typesText, types, buffer)) return;
        if (!countMatches(types.size(), kind.dataTypeCountMessage, typesText)) return;
        for (std::uint32_t i = 0; i < n; ++i) signalPorts.setDataType(S, static_cast<int>(i), types[i]);

        std::string offsetsText;
        std::vector<std::uint32_t> offsets;
        if (!ReadUint32ListField(S, "SignalsOffsets", offsetsText, offsets, buffer)) return;
        if (!countMatches(offsets.size(), kind.offsetCountMessage, offsetsText)) return;
        signals.signalOffsets = std::move(offsets);

        std::string byteOrdersText;
        std::vector<std::uint32_t> byteOrders;
        if (!ReadUint32ListField(S, "SignalsEndianess", byteOrdersText, byteOrders, buffer)) return;
        if (!countMatches(byteOrders.size(), kind.byteOrderCountMessage, byteOrdersText)) return;
        signals.signalByteOrders = std::move(byteOrders);

        signals.signalElementSizes.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            signals.signalElementSizes.push_back(DataTypeSize(types[i]));
            if (!kind.pduIsInput) {
                SetInputPortDirectFeedthrough(S, static_cast<int>(i), 1);
                SetInputPortFlag(S, static_cast<int>(i), kTriggerPortFlag);
            }
        }
    }

    FinishSizes(S, block, kSizesEnd);
}

void WritePduSignalsParameters(BlockStructure* S, const PduSignals& signals, MessageBuffer& buffer)
{
    if (!WriteMaskRecord(S, kRecord, buffer)) return;

    // Each vector goes out with at most numberOfSignals elements, and never
    // more than it holds: a failed or sizes-only sizing can leave it shorter.
    dvsWriteVGNParamSettings(
        S, 3,
        {DVSWRITE_DTYPE_VECTOR, "SignalsOffset", static_cast<const void*>(signals.signalOffsets.data()),
         SettingsElementCount(signals.numberOfSignals, signals.signalOffsets), kInt32,
         DVSWRITE_DTYPE_VECTOR, "SignalsEndianess", static_cast<const void*>(signals.signalByteOrders.data()),
         SettingsElementCount(signals.numberOfSignals, signals.signalByteOrders), kInt32,
         DVSWRITE_DTYPE_VECTOR, "SignalsDTypeSize", static_cast<const void*>(signals.signalElementSizes.data()),
         SettingsElementCount(signals.numberOfSignals, signals.signalElementSizes), kInt8});
}
