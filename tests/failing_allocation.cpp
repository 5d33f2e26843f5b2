#include "failing_allocation.h"

#include <cstdlib>
#include <new>

namespace failing_allocation {
namespace {

bool gCounting = false;
std::size_t gCount = 0;
std::size_t gFailAt = 0;
bool gFailArmed = false;
bool gFailOnward = false;  // every allocation from gFailAt on fails
bool gFailed = false;

// Null for the chosen allocation, unless a new-handler is installed: it is
// called as for a real failure, and when it returns the allocation is made.
void* Allocate(std::size_t size)
{
    if (gCounting) {
        const std::size_t index = gCount++;
        if (gFailArmed && (index == gFailAt || (gFailOnward && index > gFailAt))) {
            gFailed = true;
            const std::new_handler handler = std::get_new_handler();
            if (!handler) return nullptr;
            handler();
        }
    }
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void FailAllocation(std::size_t n)
{
    gCount = 0;
    gFailAt = n;
    gFailArmed = true;
    gFailOnward = false;
    gFailed = false;
    gCounting = true;
}

void FailFrom(std::size_t n)
{
    FailAllocation(n);
    gFailOnward = true;
}

void CountOnly()
{
    gCount = 0;
    gFailArmed = false;
    gFailOnward = false;
    gFailed = false;
    gCounting = true;
}

void Disarm()
{
    gCounting = false;
    gFailArmed = false;
    gFailOnward = false;
}

std::size_t Count()
{
    return gCount;
}

bool Failed()
{
    return gFailed;
}

} // namespace failing_allocation

// The replacements: every form of operator new that pairs with free().
void* operator new(std::size_t size)
{
    if (void* p = failing_allocation::Allocate(size)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return failing_allocation::Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return failing_allocation::Allocate(size);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
