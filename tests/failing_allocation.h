// Test hook for running out of memory: the test binary replaces the global
// operator new so that a chosen allocation throws std::bad_alloc, as a real
// failed allocation does. Only what goes through operator new is counted.
#pragma once

#include <cstddef>

namespace failing_allocation {

// From now on, allocation number `n` (0: the next one) fails as a real one
// does: the new-handler is called, or std::bad_alloc thrown when there is
// none. The allocations before and after it succeed.
void FailAllocation(std::size_t n);

// From now on, allocation number `n` and every one after it fail, as when
// memory has run out for good.
void FailFrom(std::size_t n);

// Counts allocations from now on without failing any.
void CountOnly();

// Stops counting and failing.
void Disarm();

// Allocations counted since FailAllocation or CountOnly.
std::size_t Count();

// Whether the chosen allocation (the first of them, for FailFrom) has failed.
bool Failed();

} // namespace failing_allocation
