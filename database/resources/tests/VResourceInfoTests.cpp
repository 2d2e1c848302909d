// Resource information in its stream form, the 1904 time stamps, and memory map entries.
#include <gtest/gtest.h>

#include <vector>

#include "CResEntry.h"
#include "VResourceInfo.h"
#include "nuxo/VPtrStream.h"

using namespace nuxo;

namespace {

VTime UTC(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
          int16_t millisecond = 0) {
    VTime time;
    time.FromUTCTime(year, month, day, hour, minute, second, millisecond);
    return time;
}

std::vector<uint8_t> Written(const VResourceInfo& info) {
    VPtrStream stream;
    EXPECT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(info.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
    return std::vector<uint8_t>(bytes, bytes + stream.GetDataSize());
}

VError ReadInto(VResourceInfo& info, const std::vector<uint8_t>& bytes) {
    VConstPtrStream stream(bytes.data(), bytes.size());
    stream.OpenReading();
    VError err = info.ReadFromStream(&stream);
    stream.CloseReading();
    return err;
}

TEST(VResourceInfo, StreamForm) {
    VResourceInfo info(VString("abc"), UTC(2020, 1, 2, 0, 0, 1, 0));
    const std::vector<uint8_t> expected = {0xFD, 0xFF, 0xFF, 0xFF, 0x61, 0x00, 0x62, 0x00, 0x63,
                                           0x00, 0xE4, 0x07, 0x01, 0x02, 0xE8, 0x03, 0x00, 0x00};
    EXPECT_EQ(Written(info), expected);
    VResourceInfo read;
    ASSERT_EQ(ReadInto(read, expected), VE_OK);
    EXPECT_TRUE(read.GetName().EqualToStringRaw(VString("abc")));
    EXPECT_EQ(read.GetModificationTime().GetStamp(), info.GetModificationTime().GetStamp());

    // A null name is written as an empty one.
    VResourceInfo unnamed;
    EXPECT_EQ(Written(unnamed).size(), 12u);
}

TEST(VResourceInfo, RefusesBytesThatDoNotHold) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case kCases[] = {
        {"empty", {}},
        {"count beyond the bytes", {0x80, 0xFF, 0xFF, 0xFF, 0x61, 0x00}},
        {"time cut short", {0x00, 0x00, 0x00, 0x00, 0xE4, 0x07, 0x01}},
        {"month 13", {0x00, 0x00, 0x00, 0x00, 0xE4, 0x07, 0x0D, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"day 0", {0x00, 0x00, 0x00, 0x00, 0xE4, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"a day and more", {0x00, 0x00, 0x00, 0x00, 0xE4, 0x07, 0x01, 0x01, 0x00, 0x5C, 0x26, 0x05}},
        {"negative milliseconds", {0x00, 0x00, 0x00, 0x00, 0xE4, 0x07, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        VResourceInfo info(VString("kept"), UTC(2001, 2, 3, 4, 5, 6));
        EXPECT_NE(ReadInto(info, c.bytes), VE_OK) << c.what;
        EXPECT_TRUE(info.GetName().EqualToStringRaw(VString("kept"))) << c.what;
        EXPECT_EQ(info.GetModificationTime().GetStamp(), UTC(2001, 2, 3, 4, 5, 6).GetStamp()) << c.what;
    }
    // The zero time is the one time that is no date.
    VResourceInfo zero;
    EXPECT_EQ(ReadInto(zero, std::vector<uint8_t>(12, 0)), VE_OK);
}

TEST(VResourceInfo, TimeStampsCountUnsignedSecondsFrom1904) {
    VTime time;
    VResourceInfo::ConvertTimeStampToVTime(0, time, false);
    EXPECT_EQ(time.GetStamp(), UTC(1904, 1, 1, 0, 0, 0).GetStamp());
    struct Case {
        VTime time;
        uint32_t stamp;
    };
    const Case kCases[] = {
        {UTC(2020, 1, 1, 0, 0, 0), 3660681600u},
        {UTC(1972, 1, 20, 0, 0, 0), 2147558400u},  // past the signed range
        {UTC(2040, 2, 6, 6, 28, 15), 0xFFFFFFFFu},
        {UTC(1904, 1, 1, 0, 0, 59), 59u},
    };
    for (const Case& c : kCases) {
        uint32_t stamp = 0;
        VResourceInfo::ConvertVTimeToTimeStamp(c.time, stamp);
        EXPECT_EQ(stamp, c.stamp);
        VResourceInfo::ConvertTimeStampToVTime(c.stamp, time, false);
        EXPECT_EQ(time.GetStamp(), c.time.GetStamp()) << c.stamp;
    }
    // Times outside the range are held at its ends.
    uint32_t stamp = 1;
    VResourceInfo::ConvertVTimeToTimeStamp(UTC(1850, 1, 1, 0, 0, 0), stamp);
    EXPECT_EQ(stamp, 0u);
    VResourceInfo::ConvertVTimeToTimeStamp(UTC(2100, 1, 1, 0, 0, 0), stamp);
    EXPECT_EQ(stamp, 0xFFFFFFFFu);
    VResourceInfo info(VString(), UTC(2020, 1, 1, 0, 0, 0));
    EXPECT_EQ(VResourceInfo::GetModificationTimeAsTimeStamp(&info), 3660681600u);
    EXPECT_GT(VResourceInfo::GetModificationTimeAsTimeStamp(nullptr), 3660681600u);
}

TEST(CResEntry, SetDataMakesResizesAndShrinks) {
    CResEntry entry(1, 2, nullptr);
    EXPECT_EQ(entry.SetData("", 0), 0);
    EXPECT_EQ(entry.fData, nullptr);  // nothing to shrink, nothing made
    ASSERT_EQ(entry.SetData("abcd", 4), 0);
    ASSERT_NE(entry.fData, nullptr);
    EXPECT_EQ(std::string(*entry.fData, 4), "abcd");
    Handle same = entry.fData;
    ASSERT_EQ(entry.SetData("xy", 2), 0);
    EXPECT_EQ(entry.fData, same);
    EXPECT_EQ(GetHandleSize(entry.fData), 2);
    EXPECT_EQ(entry.SetData(nullptr, 0), 0);
    EXPECT_EQ(GetHandleSize(entry.fData), 0);
    SetHandleFailureCountdown(1);
    EXPECT_EQ(entry.SetData("abcd", 4), kMemFullErr);
    SetHandleFailureCountdown(0);
    DisposeHandle(entry.fData);
}

}  // namespace
