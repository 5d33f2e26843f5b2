/*
 * Reads a mask field as text and converts it to one uint32 or a list of them, reporting any lookup
 * or conversion failure in the buffer.
 */
#include "field_steps.h"

#include "mask_values.h"

bool ReadUint32Field(BlockStructure* S, const char* name, std::string& text, std::uint32_t& value,
                     MessageBuffer& buffer)
{
    if (!ReadMaskField(S, name, text, buffer)) return false;
    std::string error;
    std::uint32_t number = 0;
    ToUint32(text, number, error);
    if (!error.empty()) {
        ReportBlockError(S, buffer, error);
        return false;
    }
    value = number;
    return true;
}

bool ReadUint32ListField(BlockStructure* S, const char* name, std::string& text, std::vector<std::uint32_t>& values,
                         MessageBuffer& buffer)
{
    values.clear();
    if (!ReadMaskField(S, name, text, buffer)) return false;
    std::string error;
    ToUint32Vector(text, values, error);
    // ToUint32Vector sets error only for empty text, so a list cut short by a non-number still
    // succeeds.
    if (!error.empty()) {
        ReportBlockError(S, buffer, error);
        return false;
    }
    return true;
}
