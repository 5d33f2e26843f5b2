/*
 * Helpers that turn a plugin run's JSON report into short strings and check them against expected
 * sizing cases. BlockNamed and StepError find report entries by name and throw std::runtime_error
 * when none matches. Ports and the two Records overloads flatten ports and records into one-line
 * text, so a JSON report and a list of dravent::Record can be compared in the same format.
 * RunSizing builds a model with ModelOf, runs it and checks it through ExpectRun, which checks the
 * exit code and then calls ExpectSizing, while RunOnce keeps one run per case list.
 */
#include "report_support.h"

#include "dravent/block_structure.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace zelmar_test {

std::string FieldNotFound(const std::string& field)
{
    return "Unable to find variable or field \"" + field + "\" in the k-function parameters";
}

// For "kel" this gives execSys "fr_kel", with an empty error.
nlohmann::json ExecSystemOn(const std::string& sysType)
{
    return {{"error", ""}, {"execSys", "fr_" + sysType}, {"sysType", sysType}};
}

const ReportJson& BlockNamed(const dravent::RunResult& run, const std::string& name)
{
    for (const auto& block : run.report["blocks"])
        if (block["name"] == name) return block;
    throw std::runtime_error("no block " + name + " in the report");
}

ReportJson StepError(const dravent::RunResult& run, const std::string& name, const std::string& op)
{
    for (const auto& step : run.report["steps"])
        if (step["block"] == name && step["op"] == op) return step["error"];
    throw std::runtime_error("no " + op + " step of " + name + " in the report");
}

ReportJson TextOrNull(const std::optional<std::string>& text)
{
    return text ? ReportJson(*text) : ReportJson(nullptr);
}

// Ports are joined by single spaces. A port with width 2, dataType 0, directFeedthrough true and
// flags 3 gives "2/0/ft/f3"; missing feedthrough adds nothing, and flags that are 0 or missing add
// nothing. dump() writes JSON text, so a string width would appear quoted.
std::string Ports(const ReportJson& ports)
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

std::vector<std::string> Records(const ReportJson& records)
{
    std::vector<std::string> out;
    for (const auto& record : records) {
        // A text record is taken as is. Otherwise a record without "value" counts as a parameter
        // and gets the "param " prefix.
        if (record.contains("text")) {
            out.push_back(record["text"].get<std::string>());
            continue;
        }
        const bool parameter = !record.contains("value");
        const auto& v = parameter ? record["parameter"] : record["value"];
        // Code 2, name "n", dataType 0, 1 row, 1 column and data [5] give "2 n 0 1x1 [5]".
        out.push_back(std::string(parameter ? "param " : "") + v["code"].dump() + ' ' +
                      v["name"].get<std::string>() + ' ' + v["dataType"].dump() + ' ' + v["rows"].dump() + 'x' +
                      v["cols"].dump() + ' ' + v["data"].dump());
    }
    return out;
}

std::vector<std::string> Records(const std::vector<dravent::Record>& records)
{
    std::vector<std::string> out;
    for (const auto& record : records) {
        if (record.kind == dravent::Record::Kind::Text) {
            out.push_back(record.text);
            continue;
        }
        ReportJson data = ReportJson::array();
        // For code 0 or 1 the data is the first text, or null when there are no texts. Higher
        // codes turn each number into a long long, so {3.0, 4.7} dumps as [3,4] and matches the
        // integer form in the JSON report.
        if (record.code <= 1) data = record.texts.empty() ? ReportJson(nullptr) : ReportJson(record.texts.front());
        else
            for (double v : record.numbers) data.push_back(static_cast<long long>(v));
        out.push_back(std::string(record.kind == dravent::Record::Kind::Parameter ? "param " : "") +
                      std::to_string(record.code) + ' ' + record.name + ' ' + std::to_string(record.dataType) + ' ' +
                      std::to_string(record.rows) + 'x' + std::to_string(record.cols) + ' ' + data.dump());
    }
    return out;
}

nlohmann::json ModelBlock(const std::string& name, const Mask& base, const Mask& set,
                          const std::vector<std::string>& drop, const nlohmann::json& keys)
{
    // Fields in set are applied over base before the dropped fields are erased. Top-level keys
    // from keys are then merged in, and update replaces "name" or "mask" if keys holds them too.
    Mask mask = With(base, set);
    for (const auto& field : drop) mask.erase(field);
    nlohmann::json block = {{"name", name}, {"mask", mask}};
    if (!keys.is_null()) block.update(keys);
    return block;
}

void ExpectSizing(const dravent::RunResult& run, const std::vector<SizingCase>& cases,
                  std::uint32_t finishedOptions, int iwork)
{
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.block);
        const ReportJson& block = BlockNamed(run, c.block);
        EXPECT_EQ(block["error"], TextOrNull(c.error));
        // errorStep is expected to be null whenever the case expects no error. An unfinished block
        // must show kUnfinishedOptions and an IWork size of 0.
        EXPECT_EQ(block["errorStep"], c.error ? ReportJson(c.errorStep) : ReportJson(nullptr));
        EXPECT_EQ(Ports(block["inputs"]), c.inputs);
        EXPECT_EQ(Ports(block["outputs"]), c.outputs);
        EXPECT_EQ(block["options"], c.finished ? finishedOptions : kUnfinishedOptions);
        EXPECT_EQ(block["sizes"][dravent::kSizeIWork], c.finished ? iwork : 0);
    }
}

void ExpectRun(const dravent::RunResult& run, const std::vector<SizingCase>& cases, std::uint32_t finishedOptions,
               int iwork)
{
    const bool anyError = std::any_of(cases.begin(), cases.end(), [](const SizingCase& c) { return c.error; });
    // The exit code must be 1 as soon as any one case expects an error, and 0 otherwise; on a
    // mismatch the run's error text is printed.
    EXPECT_EQ(run.exitCode, anyError ? 1 : 0) << run.error;
    ExpectSizing(run, cases, finishedOptions, iwork);
}

dravent::RunResult RunSizing(const Mask& base, const std::vector<SizingCase>& cases, std::uint32_t finishedOptions,
                             int iwork, const nlohmann::json& modelKeys)
{
    nlohmann::json model = ModelOf(base, cases);
    if (!modelKeys.is_null()) model.update(modelKeys);
    dravent::RunResult run = RunPluginModel(model);
    ExpectRun(run, cases, finishedOptions, iwork);
    return run;
}

const dravent::RunResult& RunOnce(const Mask& base, const std::vector<SizingCase>& cases)
{
    // The key is only the address of the case vector, so base is used only on the first call for
    // that vector. Later calls return the stored run, and because std::map nodes do not move, the
    // returned reference stays valid.
    static std::map<const std::vector<SizingCase>*, dravent::RunResult> runs;
    auto it = runs.find(&cases);
    if (it == runs.end()) it = runs.emplace(&cases, RunPluginModel(ModelOf(base, cases))).first;
    return it->second;
}

} // namespace zelmar_test
