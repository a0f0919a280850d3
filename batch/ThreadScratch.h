#pragma once

namespace trevian::batch {

// This thread's own object of type T, made on the first call and reused by the calls after it;
// each call site names its own object by a lambda of its own: ThreadScratch<T>([] {}).
// MinGW's thread_local objects with destructors can crash a thread as it ends (the emulated
// thread storage is freed before their destructors run), so on Windows the object is made on the
// heap and left until the process ends: one for each worker thread of the run.
template <typename T, typename Site> T& ThreadScratch(Site) {
#ifdef _WIN32
    thread_local T* object = nullptr;
    if (object == nullptr) {
        object = new T();
    }
    return *object;
#else
    thread_local T object;
    return object;
#endif
}

} // namespace trevian::batch
