#pragma once

namespace trevian {

// Installs, once, the accessible interfaces of the widgets that draw their own contents: the chart
// (role chart, described by its series and point counts, asked for only when a screen reader reads
// it) and the header strip (one column-header child per section). The widgets call it when they
// are created.
void InstallAccessibleInterfaces();

} // namespace trevian
