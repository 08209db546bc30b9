/*
 * A one-pointer vector for trivially copyable values: a malloc'd block holds a 32-bit size and
 * capacity followed by the values, and a null block means empty. Copies allocate exactly the
 * places needed, and moves hand the block over without copying. Insert grows one place at a time
 * while small, then by half.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace kelvane {

// A vector of plain values that is one pointer wide: its size and capacity
// live in the heap block with the values, and an empty one holds no block.
// Kept by the million (one per folder and statistic), so every word counts.
template <typename T>
class TCompactVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    TCompactVector() = default;
    TCompactVector(const TCompactVector& other) { assign(other.begin(), other.end()); }
    // The source is left without a block, as an empty vector.
    TCompactVector(TCompactVector&& other) noexcept : FBlock(std::exchange(other.FBlock, nullptr)) {}
    TCompactVector& operator=(const TCompactVector& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    TCompactVector& operator=(TCompactVector&& other) noexcept
    {
        // Swapping hands this vector's old block to other, whose destructor frees it.
        std::swap(FBlock, other.FBlock);
        return *this;
    }
    ~TCompactVector() { std::free(FBlock); }

    // With no block, begin is null and size is 0, so begin()+size() stays null and loops run zero
    // times.
    T* begin() { return FBlock ? FBlock->Items() : nullptr; }
    T* end() { return begin() + size(); }
    const T* begin() const { return FBlock ? FBlock->Items() : nullptr; }
    const T* end() const { return begin() + size(); }
    size_t size() const { return FBlock ? FBlock->Size : 0; }
    bool empty() const { return size() == 0; }
    T& operator[](size_t i) { return begin()[i]; }
    const T& operator[](size_t i) const { return begin()[i]; }
    operator std::span<const T>() const { return {begin(), size()}; }

    // Keeps the capacity.
    void clear()
    {
        if (FBlock)
            FBlock->Size = 0;
    }
    void reserve(size_t capacity)
    {
        if (capacity > (FBlock ? FBlock->Capacity : 0))
            Reallocate(capacity);
    }
    // Exactly as many places as values.
    void assign(const T* first, const T* last)
    {
        const size_t count = size_t(last - first);
        if (count == 0) {
            clear();
            return;
        }
        // Grows to exactly count places when there is no block or it is too small; a larger block
        // is kept.
        if (!FBlock || FBlock->Capacity < count)
            Reallocate(count);
        std::memmove(FBlock->Items(), first, count * sizeof(T));
        FBlock->Size = uint32_t(count);
    }
    T* insert(T* position, const T& value)
    {
        // The index is taken before Reallocate, since realloc may move the values and leave
        // position dangling.
        const size_t index = size_t(position - begin());
        const size_t count = size();
        if (!FBlock || FBlock->Capacity == count)
            Reallocate(count < 4 ? count + 1 : count + count / 2); // small ones stay exact
        T* items = FBlock->Items();
        // Shifts the tail one place right; when inserting at the end the count is zero and nothing
        // moves.
        std::memmove(items + index + 1, items + index, (count - index) * sizeof(T));
        std::memcpy(static_cast<void*>(items + index), &value, sizeof(T));
        FBlock->Size = uint32_t(count + 1);
        return items + index;
    }
    bool operator==(const TCompactVector& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

private:
    struct TBlock {
        uint32_t Size;
        uint32_t Capacity;
        T* Items() { return reinterpret_cast<T*>(this + 1); }
    };
    // The header is two uint32_t, 8 bytes, so values with alignment up to 8 start aligned after
    // it.
    static_assert(alignof(T) <= sizeof(TBlock)); // the values start right after the header

    void Reallocate(size_t capacity)
    {
        // Size and capacity are stored as uint32_t, so larger requests fail as bad_alloc.
        if (capacity > UINT32_MAX)
            throw std::bad_alloc();
        auto* block = static_cast<TBlock*>(std::realloc(FBlock, sizeof(TBlock) + capacity * sizeof(T)));
        if (!block)
            throw std::bad_alloc();
        // realloc keeps the old values and header, so only a fresh block needs its Size set.
        if (!FBlock)
            block->Size = 0;
        block->Capacity = uint32_t(capacity);
        FBlock = block;
    }

    TBlock* FBlock = nullptr;
};

} // namespace kelvane
