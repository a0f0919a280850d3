#include <atomic>
#include <cstdlib>
#include <new>

// The program's operator new, counting: a file of its own, so that the compiler does not pair
// the malloc and free inside it with the new and delete of the code under test.
std::atomic<long> Allocations{0};

void* operator new(std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
