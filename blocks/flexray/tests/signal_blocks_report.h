// Short forms of the driver's report for the signal and frame-signal block
// suites: one block by name, the error of one step, ports and records.
#pragma once

#include "plugin_fixture.h"

#include <string>
#include <vector>

namespace zelmar_test {

using ReportJson = nlohmann::ordered_json;

// The report entry of the block named `name`; a null entry when absent.
inline const ReportJson& BlockNamed(const dravent::RunResult& result, const std::string& name)
{
    static const ReportJson none;
    for (const auto& block : result.report["blocks"])
        if (block["name"] == name) return block;
    ADD_FAILURE() << "no block named " << name;
    return none;
}

// The error that step `op` of block `name` left: null when none, and also
// when the step did not run.
inline ReportJson StepError(const dravent::RunResult& result, const std::string& op, const std::string& name)
{
    for (const auto& step : result.report["steps"])
        if (step["op"] == op && step["block"] == name) return step["error"];
    return nullptr;
}

// Ports as blank-separated "width/type" (outputs), or "width/type/ft" and
// "width/type/-" (inputs with and without direct feedthrough, "/fN" after
// them for port flags N). An unset type shows as -1.
inline std::string Ports(const ReportJson& ports)
{
    std::string out;
    for (const auto& port : ports) {
        if (!out.empty()) out += ' ';
        out += port["width"].dump() + '/' + port["dataType"].dump();
        if (port.contains("directFeedthrough")) out += port["directFeedthrough"].get<bool>() ? "/ft" : "/-";
        if (port.contains("flags") && port["flags"] != 0) out += "/f" + port["flags"].dump();
    }
    return out;
}

// Records in order: a text record as its text, a typed value as
// "code name dataType rowsxcols data".
inline std::vector<std::string> Records(const ReportJson& records)
{
    std::vector<std::string> out;
    for (const auto& record : records) {
        if (record.contains("text")) {
            out.push_back(record["text"].get<std::string>());
            continue;
        }
        const auto& v = record.contains("value") ? record["value"] : record["parameter"];
        out.push_back(v["code"].dump() + ' ' + v["name"].get<std::string>() + ' ' + v["dataType"].dump() + ' ' +
                      v["rows"].dump() + 'x' + v["cols"].dump() + ' ' + v["data"].dump());
    }
    return out;
}

// The same short form for the records a host block structure kept.
inline std::vector<std::string> Records(const std::vector<dravent::Record>& records)
{
    std::vector<std::string> out;
    for (const auto& record : records) {
        if (record.kind == dravent::Record::Kind::Text) {
            out.push_back(record.text);
            continue;
        }
        ReportJson data = ReportJson::array();
        if (record.code <= 1) data = record.texts.empty() ? ReportJson(nullptr) : ReportJson(record.texts.front());
        else
            for (double v : record.numbers) data.push_back(static_cast<long long>(v));
        out.push_back(std::to_string(record.code) + ' ' + record.name + ' ' + std::to_string(record.dataType) + ' ' +
                      std::to_string(record.rows) + 'x' + std::to_string(record.cols) + ' ' + data.dump());
    }
    return out;
}

} // namespace zelmar_test
