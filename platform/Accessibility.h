#pragma once

namespace trevian {

// Installs, once, the accessible interface of the header strip, which draws its own contents: one
// column-header child per section. The strip calls it when it is created.
void InstallAccessibleInterfaces();

} // namespace trevian
