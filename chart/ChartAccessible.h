#pragma once

namespace trevian {

// Installs, once, the chart's accessible interface: role chart, described by its series and point
// counts, asked for only when a screen reader reads it. The chart calls it when it is created.
void InstallChartAccessible();

} // namespace trevian
