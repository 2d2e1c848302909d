// The name and modification time handed with a resource to the add and write operations, their
// stream form, and the resource time stamp: unsigned 32-bit seconds since 1904-01-01 00:00:00.
// The stamp is unsigned throughout: read as signed, every date after 1972-01-19 would fall
// before 1904.
#pragma once

#include <cstdint>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

namespace nuxo {
class VStream;
}

class VResourceInfo : public nuxo::VObject {
public:
    // A null name and the zero time.
    VResourceInfo();
    VResourceInfo(const nuxo::VString& name, const nuxo::VTime& modificationTime);

    const nuxo::VString& GetName() const { return fName; }
    void SetName(const nuxo::VString& name) { fName = name; }
    const nuxo::VTime& GetModificationTime() const { return fModificationTime; }
    void SetModificationTime(const nuxo::VTime& time) { fModificationTime = time; }

    // The name (minus its count of UTF-16 units, then the units; 0 for none), then the time:
    // year (16 bits), month, day (8 bits each), milliseconds of the day (32 bits), all in the
    // stream's byte order.
    nuxo::VError WriteToStream(nuxo::VStream* stream) const;
    // Reads what WriteToStream wrote, and the base library's older string forms. The name's count
    // is checked against the bytes left, and a time whose fields are no date is refused: the
    // bytes come from files and peers. On error the info is left as it was.
    nuxo::VError ReadFromStream(nuxo::VStream* stream);

    // 1904-01-01 00:00:00 (local time when local is set, else UTC) plus the stamp in seconds.
    static void ConvertTimeStampToVTime(uint32_t stamp, nuxo::VTime& outTime, bool local);
    // Whole seconds from 1904-01-01 00:00:00 UTC to the time; a time before 1904 gives 0 and one
    // past the last stamp (2040-02-06 06:28:15) gives the last stamp.
    static void ConvertVTimeToTimeStamp(const nuxo::VTime& time, uint32_t& outStamp);
    // The stamp of the info's modification time, or of now when there is no info.
    static uint32_t GetModificationTimeAsTimeStamp(const VResourceInfo* info);

private:
    nuxo::VString fName;
    nuxo::VTime fModificationTime;
};
