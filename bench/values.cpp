// Scalar values, durations and time stamps: conversions between kinds, stream forms, the calendar
// arithmetic and the texts that bags, JSON and log files write and read for every value.
#include <benchmark/benchmark.h>

#include "nuxo/VDuration.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"

using namespace nuxo;

namespace {

VTime Sample() {
    VTime t;
    t.FromUTCTime(2020, 3, 4, 5, 6, 7, 89);
    return t;
}

void ScalarConversion(benchmark::State& state) {
    VReal real;
    real.FromReal(-12345.75);
    VLong target;
    for (auto _ : state) {
        real.GetValue(target);
        benchmark::DoNotOptimize(target.GetLong());
    }
}
BENCHMARK(ScalarConversion);

void ScalarStreamRoundTrip(benchmark::State& state) {
    VLong8 value;
    value.FromLong8(0x0102030405060708LL);
    VLong8 read;
    VPtrStream stream;
    for (auto _ : state) {
        stream.OpenWriting();
        stream.SetBigEndian();
        for (int i = 0; i < 64; ++i) value.WriteToStream(&stream);
        stream.CloseWriting();
        stream.OpenReading();
        stream.SetBigEndian();
        for (int i = 0; i < 64; ++i) read.ReadFromStream(&stream);
        stream.CloseReading();
        benchmark::DoNotOptimize(read.GetLong8());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(ScalarStreamRoundTrip);

void RealXMLText(benchmark::State& state) {
    VReal real;
    real.FromReal(3.14159265358979);
    VString text;
    for (auto _ : state) {
        real.GetXMLString(text);
        real.FromXMLString(text);
        benchmark::DoNotOptimize(real.GetReal());
    }
}
BENCHMARK(RealXMLText);

void TimeAddDays(benchmark::State& state) {
    VTime t = Sample();
    for (auto _ : state) {
        t.AddDays(1);
        benchmark::DoNotOptimize(t.GetStamp());
    }
}
BENCHMARK(TimeAddDays);

void TimeRfc3339Write(benchmark::State& state) {
    VTime t = Sample();
    VString text;
    for (auto _ : state) {
        t.GetRfc3339String(text, kRfc3339UTC);
        benchmark::DoNotOptimize(text.GetLength());
    }
}
BENCHMARK(TimeRfc3339Write);

void TimeRfc3339Read(benchmark::State& state) {
    VString text("2020-03-04T05:06:07.089Z");
    VTime t;
    for (auto _ : state) {
        t.FromRfc3339String(text);
        benchmark::DoNotOptimize(t.GetStamp());
    }
}
BENCHMARK(TimeRfc3339Read);

void DurationISOText(benchmark::State& state) {
    VDuration d(90061001);
    VString text;
    for (auto _ : state) {
        d.GetXMLString(text, kDurationXMLISO8601);
        d.FromXMLString(text);
        benchmark::DoNotOptimize(d.ConvertToMilliseconds());
    }
}
BENCHMARK(DurationISOText);

void FormatShortDateAndTime(benchmark::State& state) {
    VRefPtr<VIntlMgr> manager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
    VTime t = Sample();
    VString date, time;
    for (auto _ : state) {
        manager->FormatDate(t, date, eOS_SHORT_FORMAT, true);
        manager->FormatTime(t, time, eOS_SHORT_FORMAT, true);
        benchmark::DoNotOptimize(date.GetLength() + time.GetLength());
    }
}
BENCHMARK(FormatShortDateAndTime);

void FormatWithPattern(benchmark::State& state) {
    VRefPtr<VIntlMgr> manager = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(1033, 1033, 1));
    VTime t = Sample();
    VString pattern("EEEE d MMMM yyyy HH:mm:ss");
    VString text;
    for (auto _ : state) {
        manager->FormatDateTimeWithPattern(t, pattern, true, nullptr, text);
        benchmark::DoNotOptimize(text.GetLength());
    }
}
BENCHMARK(FormatWithPattern);

}  // namespace
