// Resource information, its stream form and the 1904 time stamps.
#include "VResourceInfo.h"

#include <algorithm>

#include "nuxo/VStream.h"

using namespace nuxo;

namespace {

constexpr int32_t kMillisecondsPerDay = 86400000;

int64_t Epoch1904(bool local) {
    VTime epoch;
    if (local)
        epoch.FromLocalTime(1904, 1, 1, 0, 0, 0, 0);
    else
        epoch.FromUTCTime(1904, 1, 1, 0, 0, 0, 0);
    return epoch.GetMilliseconds();
}

}  // namespace

VResourceInfo::VResourceInfo() { fName.SetNull(true); }

VResourceInfo::VResourceInfo(const VString& name, const VTime& modificationTime)
    : fName(name), fModificationTime(modificationTime) {}

VError VResourceInfo::WriteToStream(VStream* stream) const {
    // A null name is written as an empty one: the form has no null.
    VError err = fName.WriteToStream(stream);
    if (err == VE_OK) err = fModificationTime.WriteToStream(stream);
    return err;
}

VError VResourceInfo::ReadFromStream(VStream* stream) {
    VString name;
    VError err = name.ReadFromStream(stream);
    if (err != VE_OK) return err;
    int16_t year = 0;
    uint8_t month = 0, day = 0;
    int32_t milliseconds = 0;
    stream->Get(&year);
    stream->Get(&month);
    stream->Get(&day);
    stream->Get(&milliseconds);
    err = stream->GetLastError();
    if (err != VE_OK) return err;
    // The zero time stands for "no time"; anything else must be a date and a time of day.
    const bool zero = year == 0 && month == 0 && day == 0 && milliseconds == 0;
    if (!zero && (!VTime::CheckDate(year, month, day) || milliseconds < 0 || milliseconds >= kMillisecondsPerDay))
        return stream->SetError(VE_STREAM_BAD_SIGNATURE);
    VTime time;
    time.FromStamp((uint64_t(uint16_t(year)) << 48) | (uint64_t(month) << 40) | (uint64_t(day) << 32) |
                   uint32_t(milliseconds));
    fName = name;
    fModificationTime = time;
    return VE_OK;
}

void VResourceInfo::ConvertTimeStampToVTime(uint32_t stamp, VTime& outTime, bool local) {
    outTime.FromMilliseconds(Epoch1904(local) + int64_t(stamp) * 1000);
}

void VResourceInfo::ConvertVTimeToTimeStamp(const VTime& time, uint32_t& outStamp) {
    if (time.IsNull()) {
        outStamp = 0;
        return;
    }
    const int64_t seconds = (time.GetMilliseconds() - Epoch1904(false)) / 1000;
    outStamp = uint32_t(std::clamp<int64_t>(seconds, 0, UINT32_MAX));
}

uint32_t VResourceInfo::GetModificationTimeAsTimeStamp(const VResourceInfo* info) {
    VTime time;
    if (info != nullptr)
        time = info->GetModificationTime();
    else
        VTime::Now(time);
    uint32_t stamp = 0;
    ConvertVTimeToTimeStamp(time, stamp);
    return stamp;
}
