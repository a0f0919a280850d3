/*
 * Fills a table of MPFR functions from the shared library on the first call of Mpfr and hands out
 * that same table afterwards. Load either resolves every entry or throws, so a table that is
 * returned has no null pointers. Loaded publishes its address to FreeMpfrThreadCaches, which must
 * not trigger loading itself. Code that computes through the table holds MpfrTurn meanwhile,
 * because some builds share state between threads.
 */
#include "analysis/MpfrLibrary.h"

#include <atomic>
#include <string>

#include "analysis/DynamicLibrary.h"
#include "errors/Exceptions.h"

namespace trevian {

namespace {

// The pointer type comes from the field, which takes it from mpfr.h. The cast cannot check that
// the name matches, so each name must be paired with the field declared from the same function.
template <class Function> void Resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(SharedLibrarySymbol(handle, name));
    if (function == nullptr) {
        throw Exception(std::string("В библиотеке MPFR нет функции ") + name);
    }
}

MpfrLibrary Load() {
    // The library's run-time name; the package depends on the package that provides it. Never
    // closed: the functions stay in use until the process ends.
    std::string reason;
    void* handle = LoadSharedLibrary(SharedLibraryFileName("mpfr", 6), reason);
    if (handle == nullptr) {
        throw Exception("Не удалось загрузить библиотеку MPFR: " + reason);
    }
    MpfrLibrary library{};
    Resolve(handle, "mpfr_init2", library.init2);
    Resolve(handle, "mpfr_clear", library.clear);
    Resolve(handle, "mpfr_set_d", library.setDouble);
    Resolve(handle, "mpfr_get_d", library.getDouble);
    Resolve(handle, "mpfr_pow", library.pow);
    Resolve(handle, "mpfr_exp", library.exp);
    Resolve(handle, "mpfr_expm1", library.expm1);
    Resolve(handle, "mpfr_log", library.log);
    Resolve(handle, "mpfr_log1p", library.log1p);
    Resolve(handle, "mpfr_sin", library.sin);
    Resolve(handle, "mpfr_cos", library.cos);
    Resolve(handle, "mpfr_asin", library.asin);
    Resolve(handle, "mpfr_acos", library.acos);
    Resolve(handle, "mpfr_atan", library.atan);
    Resolve(handle, "mpfr_check_range", library.checkRange);
    Resolve(handle, "mpfr_subnormalize", library.subnormalize);
    Resolve(handle, "mpfr_get_emin", library.getEmin);
    Resolve(handle, "mpfr_get_emax", library.getEmax);
    Resolve(handle, "mpfr_set_emin", library.setEmin);
    Resolve(handle, "mpfr_set_emax", library.setEmax);
    Resolve(handle, "mpfr_free_cache", library.freeCache);
    Resolve(handle, "mpfr_free_cache2", library.freeCache2);
    decltype(&::mpfr_buildopt_tls_p) threadLocal = nullptr;
    Resolve(handle, "mpfr_buildopt_tls_p", threadLocal);
    // mpfr_buildopt_tls_p returns nonzero for a build with thread-local storage, so zero means the
    // state is shared.
    library.sharesStateAcrossThreads = threadLocal() == 0;
    return library;
}

// Set once the library is loaded, so that freeing the caches does not load it.
std::atomic<const MpfrLibrary*> Loaded{nullptr};

} // namespace

const MpfrLibrary& Mpfr() {
    // The language runs this initialisation once, with other threads waiting for it. If Load
    // throws, the static stays uninitialised and the next call tries again.
    static const MpfrLibrary library = Load();
    // Each call stores the same address, so repeating it is harmless. The release pairs with the
    // acquire in FreeMpfrThreadCaches: a thread that sees the pointer also sees the filled table.
    Loaded.store(&library, std::memory_order_release);
    return library;
}

void FreeMpfrThreadCaches() {
    const MpfrLibrary* library = Loaded.load(std::memory_order_acquire);
    if (library == nullptr) {
        return;
    }
    const MpfrTurnHold turn = MpfrTurn(*library);
    library->freeCache2(MPFR_FREE_LOCAL_CACHE);
}

MpfrTurnHold MpfrTurn(const MpfrLibrary& library) {
    // The hold cannot be copied; it is constructed directly in the caller's variable, and the turn
    // lasts as long as that variable.
    return MpfrTurnHold(library.sharesStateAcrossThreads);
}

} // namespace trevian
