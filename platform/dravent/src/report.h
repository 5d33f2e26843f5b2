// How the driver writes numbers, records and the code-generation file.
#pragma once

#include "dravent/host.h"

#include <nlohmann/json.hpp>

#include <string>

namespace dravent {

// A number for the report: integral values as integers, NaN and infinities
// as the texts "NaN", "Inf" and "-Inf" (JSON has no such numbers).
nlohmann::ordered_json NumberJson(double v);
// A double as the report writes it: always with a fraction or exponent.
nlohmann::ordered_json DoubleJson(double v);

// JSON text of `j`. Bytes that are not UTF-8 (a message that a K-function
// cut inside a character) are written as U+FFFD instead of making the
// serialisation throw.
std::string Dump(const nlohmann::ordered_json& j, int indent = -1);

// A record of the sink as the report lists it.
nlohmann::ordered_json RecordJson(const Record& r);

// One line of the code-generation file for a typed record (no line feed):
//   @value <code> <name> <dataType> <rows>x<cols> = <data>
//   @param <code> <name> <tag> <dataType> <rows>x<cols> = <data>
std::string TypedRecordLine(const Record& r);

} // namespace dravent
