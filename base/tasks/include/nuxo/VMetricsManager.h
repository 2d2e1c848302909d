// The process's collector of metrics: while a session runs, the activities of the kinds it asked
// for that lasted at least its minimum duration are kept as JSON records, and handed out as a
// deep copy. Producers call CreateBind, which reads the session without the lock: a record made
// just after EndSession is kept until the next EndSession.
#pragma once

#include <atomic>
#include <vector>

#include "nuxo/VObject.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class VJSONObject;
class VJSONArray;

// The kind of an activity, as a bit number (0 to 31) of the session's mask.
enum EMetricsKindBit : int32_t {
    eMetricsDebugLogEntry = 0,
    eMetricsRequestLogEntry = 1,
    eMetricsProgressSession = 2,
};

class VMetricsManager : public VObject {
public:
    VMetricsManager() = default;
    ~VMetricsManager() override;
    VMetricsManager(const VMetricsManager&) = delete;
    VMetricsManager& operator=(const VMetricsManager&) = delete;

    // Records activities of at least inMinDurationMs: progress sessions, debug log entries and
    // request log entries, each when its flag is set. The records collected before stay.
    void StartSession(unsigned long long inMinDurationMs, bool inProgresses, bool inDebugLogEntries,
                      bool inRequestLogEntries);
    // A new record for the caller holding "activityKind" and "activityDuration" (seconds), or null
    // when the session does not want this activity.
    VJSONObject* CreateBind(EMetricsKindBit inKind, unsigned long long inDurationMs);
    // Sets the record's "activityData" and keeps the record (with a reference of its own).
    void BindDatas(VJSONObject* inBind, VJSONObject* inData);
    // Stops recording and drops every record; the minimum duration stays.
    void EndSession();
    // A new array for the caller with a deep copy of every record, in order.
    VJSONArray* CreateCollection();
    bool IsProgressesCollected();

    CharSet DebugDump(char* buffer, int& ioSize) const override;

    static VMetricsManager sMetricsSingleton;

private:
    mutable VCriticalSection fLock;
    std::vector<VJSONObject*> fBinds;
    std::atomic<uint64_t> fMinDuration{0};
    std::atomic<uint32_t> fKindMask{0};  // bit n: activities of kind n are recorded; 0 between sessions
};

}  // namespace nuxo
