/*
 * Turns sink records into the report's JSON and the code-generation file's lines. NumberJson and
 * DoubleJson decide how a single number is written. Elements and ElementsText apply them to a
 * record's numbers, using integers only for codes 6 and up whose data type is integral. RecordJson
 * and TypedRecordLine lay out the rest of the record around them.
 */
#include "report.h"

#include <cmath>

namespace dravent {
namespace {

using ojson = nlohmann::ordered_json;

bool IsIntegralType(int dataType)
{
    // Only the low 16 bits are compared: 65543 & 0xFFFF is 7, so a code 9 record of that type
    // prints 4294967295 as an integer.
    const int t = dataType & 0xFFFF;
    return t >= 2 && t <= 8;
}

bool IsTextCode(int code) { return code >= 0 && code <= 2; }

// Elements read as `dataType` says: integers for the integer types.
ojson Elements(const std::vector<double>& values, int code, int dataType)
{
    const bool integral = code >= 6 && IsIntegralType(dataType);
    ojson list = ojson::array();
    for (double v : values) list.push_back(integral ? NumberJson(v) : DoubleJson(v));
    return list;
}

std::string ElementsText(const std::vector<double>& values, int code, int dataType)
{
    std::string out;
    const bool integral = code >= 6 && IsIntegralType(dataType);
    for (double v : values) {
        if (!out.empty()) out += ' ';
        const ojson j = integral ? NumberJson(v) : DoubleJson(v);
        // The string forms of NaN and the infinities are written bare, so a vector line ends in
        // Inf, not "Inf".
        out += j.is_string() ? j.get<std::string>() : Dump(j);
    }
    return out;
}

} // namespace

std::string Dump(const ojson& j, int indent)
{
    return j.dump(indent, ' ', false, ojson::error_handler_t::replace);
}

ojson NumberJson(double v)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    // Below 2^53, every integer is exact in a double, so 2.0 becomes 2, while 1e20 stays a double.
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) return static_cast<long long>(v);
    return v;
}

ojson DoubleJson(double v)
{
    // Finite values stay doubles, which nlohmann dumps with a fraction: 2.0 is written as 2.0.
    if (std::isnan(v) || std::isinf(v)) return NumberJson(v);
    return v;
}

ojson RecordJson(const Record& r)
{
    if (r.kind == Record::Kind::Text) return ojson{{"text", r.text}};
    ojson v;
    v["code"] = r.code;
    v["name"] = r.name;
    if (r.kind == Record::Kind::Parameter) v["tag"] = r.tag;
    v["dataType"] = r.dataType;
    v["rows"] = r.rows;
    v["cols"] = r.cols;
    if (r.code == 0 || r.code == 1) {
        // Codes 0 and 1 carry a single text, written as null when the record has none.
        v["data"] = r.texts.empty() ? ojson(nullptr) : ojson(r.texts.front());
    } else if (r.code == 2) {
        v["data"] = r.texts;
    } else {
        v["data"] = Elements(r.numbers, r.code, r.dataType);
        if (r.code == 9 || r.code == 10)
            v["second"] = r.hasSecondPart ? Elements(r.secondPart, r.code, r.dataType) : ojson(nullptr);
    }
    return ojson{{r.kind == Record::Kind::Value ? "value" : "parameter", v}};
}

std::string TypedRecordLine(const Record& r)
{
    std::string line = r.kind == Record::Kind::Parameter ? "@param " : "@value ";
    line += std::to_string(r.code) + ' ' + r.name + ' ';
    if (r.kind == Record::Kind::Parameter) line += Dump(r.tag) + ' ';
    line += std::to_string(r.dataType) + ' ' + std::to_string(r.rows) + 'x' + std::to_string(r.cols) + " =";
    if (IsTextCode(r.code)) {
        for (const auto& t : r.texts) line += ' ' + Dump(t);
        return line;
    }
    const std::string first = ElementsText(r.numbers, r.code, r.dataType);
    if (!first.empty()) line += ' ' + first;
    if (r.code == 9 || r.code == 10) {
        line += " |";
        // The second part is written as "| -" when absent, and as a bare "|" when present but
        // empty.
        if (!r.hasSecondPart) line += " -";
        else if (!r.secondPart.empty()) line += ' ' + ElementsText(r.secondPart, r.code, r.dataType);
    }
    return line;
}

} // namespace dravent
