#pragma once

#include <string>

namespace quillon {

// Runs host-language statements in the caller workspace; 0 on success, 1 on
// failure. Throws only on memory exhaustion.
int Evaluate(const char* text);
// Makes the named function fail (or work again); unknown names are ignored.
void SetFunctionFailure(const std::string& name, bool fails);
// Why the last evaluation failed; empty after a success.
const std::string& LastEvaluationError();

} // namespace quillon
