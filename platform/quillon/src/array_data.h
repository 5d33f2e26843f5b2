// Inner layout of a host array. Only the host's own sources see it.
#pragma once

#include "quillon/quillon.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

// Element storage that keeps a single element inline, so that scalars (the
// bulk of what the host and the blockset exchange) need no allocation.
template <typename T>
class Elements {
public:
    // n zeroed elements.
    void Assign(std::size_t n)
    {
        size_ = n;
        single_ = T{};
        heap_.reset(n > 1 ? new T[n]() : nullptr);
    }
    void CopyFrom(const Elements& other)
    {
        Assign(other.size_);
        if (size_ > 0) std::copy(other.data(), other.data() + size_, data());
    }
    T* data() { return size_ == 0 ? nullptr : (size_ == 1 ? &single_ : heap_.get()); }
    const T* data() const { return size_ == 0 ? nullptr : (size_ == 1 ? &single_ : heap_.get()); }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }

private:
    std::size_t size_ = 0;
    T single_{};
    std::unique_ptr<T[]> heap_;
};

struct ArrayData {
    dqvClassID classId = dqvDOUBLE_CLASS;
    bool complex = false;
    std::size_t dims[2] = {0, 0};

    // Element storage, column-major; only the member of the array's class is used.
    Elements<double> real;
    Elements<double> imag;                   // complex double arrays
    Elements<char> chars;                    // no terminator
    Elements<bool> logicals;
    // Structures have at most one element; its field values, one per name
    // (null: the field holds no value). Null for other classes.
    struct Fields {
        std::vector<std::string> names;
        std::vector<std::unique_ptr<dqvArray>> values;
    };
    std::unique_ptr<Fields> fields;

    // Made by an extension's array constructor (dqvCreateDoubleScalar,
    // dqvCreateDoubleMatrix) and counted as held until it is destroyed.
    bool heldByExtension = false;

    std::size_t Count() const { return dims[0] * dims[1]; }
};

// A new array of the given class and shape with zeroed elements.
dqvArray* NewArray(dqvClassID classId, std::size_t rows, std::size_t cols, bool complex = false);
// Destroys an array; small ones are kept for reuse by NewArray.
void Recycle(dqvArray* array);

struct RecycleArray {
    void operator()(dqvArray* a) const { Recycle(a); }
};
using ArrayPtr = std::unique_ptr<dqvArray, RecycleArray>;

} // namespace quillon
