#pragma once

#include <QObject>

#include <deque>

#include "analysis/AnalysisRun.h"

namespace trevian {

// Every run of the main window, finished or failed, as computed: what exports and the statistics
// read, never the text of the columns, which the user may edit.
class RunHistory : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::deque<RunRecord>& Runs() const { return runs_; }
    bool IsEmpty() const { return runs_.empty(); }

    // A new record for the run about to start; it stays valid while the history is not cleared.
    RunRecord& Begin();
    // Announces the newest record as complete, whether the run finished or failed.
    void Finish();
    void Clear();

signals:
    void changed();

private:
    std::deque<RunRecord> runs_;
};

} // namespace trevian
