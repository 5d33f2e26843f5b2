// The suites' side of the driver: models built from tables of cases, and the
// report read back in short forms (one block by name, the error of one step,
// ports and records) and checked against a sizing table.
#pragma once

#include "plugin_fixture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelmar_test {

using ReportJson = nlohmann::ordered_json;

// Option words that the entry returns after a sizing: the block's own word
// with the registration bit 0x2000 added.
inline constexpr std::uint32_t kFinishedOptions = 0x00282020;        // the common end of sizing ran
inline constexpr std::uint32_t kFinishedSignalOptions = 0x00082020;  // the signal blocks' reduced end ran
inline constexpr std::uint32_t kUnfinishedOptions = 0x00002000;      // the sizing stopped before its end

// The message of a mask lookup that does not find `field`.
std::string FieldNotFound(const std::string& field);

// What the execution-system script answers for a block on `sysType`.
nlohmann::json ExecSystemOn(const std::string& sysType);

// The report entry of the block named `name`; throws when there is none.
const ReportJson& BlockNamed(const dravent::RunResult& run, const std::string& name);

// The error that step `op` of block `name` left, null when none; throws
// when that step did not run.
ReportJson StepError(const dravent::RunResult& run, const std::string& name, const std::string& op);

// An error as the report holds it: the text, or null for none.
ReportJson TextOrNull(const std::optional<std::string>& text);

// Ports as blank-separated "width/type" (outputs), or "width/type/ft" and
// "width/type/-" (inputs with and without direct feedthrough, "/fN" after
// them for port flags N). An unset width or type shows as -1.
std::string Ports(const ReportJson& ports);

// Records in order: a text record as its text, a typed value as
// "code name dataType rowsxcols data" ("param " before a parameter record).
std::vector<std::string> Records(const ReportJson& records);
// The same short form for the records a host block structure kept.
std::vector<std::string> Records(const std::vector<dravent::Record>& records);

// The report's block of a case: the base mask with the case's fields set
// (`set`) and removed (`drop`), and the case's further keys of the block
// (sample time, parameter count, port limit, "mask": null, ...).
nlohmann::json ModelBlock(const std::string& name, const Mask& base, const Mask& set,
                          const std::vector<std::string>& drop, const nlohmann::json& keys);

// A model of one block per case, on the "kel" system unless a case says
// otherwise. `Case` has the members block, set, drop and keys.
template <class Case>
nlohmann::json ModelOf(const Mask& base, const std::vector<Case>& cases)
{
    nlohmann::json blocks = nlohmann::json::array();
    for (const Case& c : cases) blocks.push_back(ModelBlock(c.block, base, c.set, c.drop, c.keys));
    return {{"execSystem", ExecSystemOn("kel")}, {"blocks", blocks}};
}

// One block of a sizing table and what the report holds for it.
//
// Designated initializers name the fields of a row; every member has a
// default, so a row names only what it needs.
struct SizingCase {
    const char* block = "";
    Mask set = {};                                   // mask fields set on the table's base mask
    std::vector<std::string> drop = {};              // mask fields removed from it
    nlohmann::json keys = {};                        // further keys of the block in the model (or null)
    const char* inputs = "";                         // as Ports() writes them
    const char* outputs = "";
    std::optional<std::string> error = {};           // the block's error at the end of the run
    const char* errorStep = "size";                  // the step that set it
    bool finished = false;                           // the sizing ran to its end
};

// Checks each case against the report: error and its step, ports, and the
// option word and integer work vector of a finished or a stopped sizing
// (`iwork` elements after a finished one, none after a stopped one).
void ExpectSizing(const dravent::RunResult& run, const std::vector<SizingCase>& cases,
                  std::uint32_t finishedOptions, int iwork);

// Checks a run of the model of `cases` and of no other block: the driver's
// exit status (1 when a case ends with an error), then each case as
// ExpectSizing does.
void ExpectRun(const dravent::RunResult& run, const std::vector<SizingCase>& cases, std::uint32_t finishedOptions,
               int iwork);

// Runs the model of the cases on `base` (with the further model keys
// `modelKeys`) and checks it as ExpectRun does. Returns the run.
dravent::RunResult RunSizing(const Mask& base, const std::vector<SizingCase>& cases, std::uint32_t finishedOptions,
                             int iwork, const nlohmann::json& modelKeys = nullptr);

// The run of the model of `cases` on `base`, made once for the process, so
// that several tests can read one run of a table. `cases` has static
// storage, and each table goes with one base.
const dravent::RunResult& RunOnce(const Mask& base, const std::vector<SizingCase>& cases);

} // namespace zelmar_test
