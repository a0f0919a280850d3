#include "MpfrLibrary.h"

#include <dlfcn.h>

#include <string>

#include "Exceptions.h"

namespace trevian {

namespace {

// The library's run-time name; the package depends on the package that provides it.
constexpr const char* LibraryName = "libmpfr.so.6";

template <class Function> void Resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr) {
        throw Exception(std::string("В библиотеке MPFR нет функции ") + name);
    }
}

MpfrLibrary Load() {
    // Never closed: the functions stay in use until the process ends.
    void* handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        throw Exception(std::string("Не удалось загрузить библиотеку MPFR: ") +
                        (reason != nullptr ? reason : LibraryName));
    }
    MpfrLibrary library{};
    Resolve(handle, "mpfr_init2", library.init2);
    Resolve(handle, "mpfr_clear", library.clear);
    Resolve(handle, "mpfr_set_d", library.setDouble);
    Resolve(handle, "mpfr_get_d", library.getDouble);
    Resolve(handle, "mpfr_pow", library.pow);
    Resolve(handle, "mpfr_check_range", library.checkRange);
    Resolve(handle, "mpfr_subnormalize", library.subnormalize);
    Resolve(handle, "mpfr_get_emin", library.getEmin);
    Resolve(handle, "mpfr_get_emax", library.getEmax);
    Resolve(handle, "mpfr_set_emin", library.setEmin);
    Resolve(handle, "mpfr_set_emax", library.setEmax);
    return library;
}

} // namespace

const MpfrLibrary& Mpfr() {
    static const MpfrLibrary library = Load();
    return library;
}

} // namespace trevian
