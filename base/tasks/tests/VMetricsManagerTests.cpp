// The metrics collector: which activities a session records, the records' form, the copies
// handed out, the end of a session, records bound from several threads, and finished progress
// sessions recorded through the process's collector.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONWriter.h"
#include "nuxo/VMetricsManager.h"
#include "nuxo/VProgressIndicator.h"
#include "nuxo/VRefPtr.h"

using namespace nuxo;

namespace {

std::string Text(const VJSONValue& value) {
    VString text;
    value.Stringify(text, kJSONWriteQuoted);
    std::string utf8;
    for (int32_t i = 0; i < text.GetLength(); ++i) utf8 += char(text.GetCPointer()[i]);
    return utf8;
}

VJSONObject* Data(const char* name) {
    auto* data = new VJSONObject();
    data->SetProperty(VString("name"), VJSONValue(VString(name)));
    return data;
}

// Records an activity the way producers do; true when the session kept it.
bool Record(VMetricsManager& metrics, EMetricsKindBit kind, unsigned long long ms, const char* name) {
    VJSONObject* bind = metrics.CreateBind(kind, ms);
    if (bind == nullptr) return false;
    VJSONObject* data = Data(name);
    metrics.BindDatas(bind, data);
    data->Release();
    bind->Release();
    return true;
}

}  // namespace

TEST(VMetricsManager, SessionsChooseKindsAndMinimumDuration) {
    struct Case {
        bool progresses, debug, requests;
        unsigned long long minimum, duration;
        bool progressKept, debugKept, requestKept;
    };
    static const Case kCases[] = {
        {true, false, false, 500, 500, true, false, false},
        {true, false, false, 500, 499, false, false, false},
        {false, true, false, 0, 0, false, true, false},
        {false, false, true, 10, 20, false, false, true},
        {true, true, true, 0, 1, true, true, true},
    };
    for (const auto& c : kCases) {
        VMetricsManager metrics;
        for (EMetricsKindBit kind : {eMetricsDebugLogEntry, eMetricsRequestLogEntry, eMetricsProgressSession})
            EXPECT_EQ(metrics.CreateBind(kind, 100000), nullptr);  // no session yet
        metrics.StartSession(c.minimum, c.progresses, c.debug, c.requests);
        EXPECT_EQ(metrics.IsProgressesCollected(), c.progresses);
        EXPECT_EQ(Record(metrics, eMetricsProgressSession, c.duration, "p"), c.progressKept) << c.duration;
        EXPECT_EQ(Record(metrics, eMetricsDebugLogEntry, c.duration, "d"), c.debugKept) << c.duration;
        EXPECT_EQ(Record(metrics, eMetricsRequestLogEntry, c.duration, "r"), c.requestKept) << c.duration;
        VJSONArray* collection = metrics.CreateCollection();
        EXPECT_EQ(collection->GetCount(), size_t(c.progressKept) + size_t(c.debugKept) + size_t(c.requestKept));
        collection->Release();
    }
}

TEST(VMetricsManager, RecordsAreKindDurationAndDataInOrder) {
    VMetricsManager metrics;
    metrics.StartSession(0, true, true, false);
    ASSERT_TRUE(Record(metrics, eMetricsProgressSession, 500, "import"));
    ASSERT_TRUE(Record(metrics, eMetricsDebugLogEntry, 1250, "log"));
    // The kind counts modulo 32: bit 34 is bit 2.
    ASSERT_TRUE(Record(metrics, EMetricsKindBit(34), 2, "wrapped"));
    VJSONArray* collection = metrics.CreateCollection();
    EXPECT_EQ(Text(VJSONValue(collection)),
              "[{\"activityKind\":4,\"activityDuration\":0.5,\"activityData\":{\"name\":\"import\"}},"
              "{\"activityKind\":1,\"activityDuration\":1.25,\"activityData\":{\"name\":\"log\"}},"
              "{\"activityKind\":4,\"activityDuration\":0.002,\"activityData\":{\"name\":\"wrapped\"}}]");
    collection->Release();
}

TEST(VMetricsManager, CollectionsAreCopiesAndEndingDropsTheRecords) {
    VMetricsManager metrics;
    metrics.StartSession(0, true, false, false);
    ASSERT_TRUE(Record(metrics, eMetricsProgressSession, 10, "kept"));

    VJSONArray* first = metrics.CreateCollection();
    ASSERT_EQ(first->GetCount(), 1u);
    VJSONValue record = first->GetAt(0);
    record.GetProperty(VString("activityData")).SetProperty(VString("name"), VJSONValue(VString("changed")));
    record.SetProperty(VString("activityKind"), VJSONValue(99.0));
    first->Release();

    VJSONArray* second = metrics.CreateCollection();
    EXPECT_EQ(Text(VJSONValue(second)),
              "[{\"activityKind\":4,\"activityDuration\":0.01,\"activityData\":{\"name\":\"kept\"}}]");
    second->Release();

    metrics.EndSession();
    EXPECT_FALSE(metrics.IsProgressesCollected());
    EXPECT_EQ(metrics.CreateBind(eMetricsProgressSession, 10), nullptr);
    VJSONArray* empty = metrics.CreateCollection();
    EXPECT_EQ(empty->GetCount(), 0u);
    empty->Release();

    // A new session starts from no records; one left open is released with the manager.
    metrics.StartSession(0, true, false, false);
    EXPECT_TRUE(Record(metrics, eMetricsProgressSession, 10, "open"));
}

TEST(VMetricsManager, ProducersOnSeveralThreads) {
    VMetricsManager& metrics = VMetricsManager::sMetricsSingleton;
    metrics.StartSession(5, true, true, true);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                Record(VMetricsManager::sMetricsSingleton, EMetricsKindBit(i % 3), unsigned(i % 10), t % 2 == 0 ? "even" : "odd");
        });
    }
    for (auto& producer : producers) producer.join();
    VJSONArray* collection = metrics.CreateCollection();
    EXPECT_EQ(collection->GetCount(), 4u * 100u);  // durations 5 to 9 of every 10
    collection->Release();
    metrics.EndSession();
}

TEST(VMetricsManager, FinishedProgressSessionsAreRecorded) {
    VMetricsManager& metrics = VMetricsManager::sMetricsSingleton;
    metrics.StartSession(0, true, false, false);
    VRefPtr<VProgressIndicator> progress = VRefPtr<VProgressIndicator>::Adopt(new VProgressIndicator);
    progress->SetTitle(VString("Import"));
    progress->BeginSession(4, VString("Reading"));
    progress->Progress(2);
    progress->EndSession();

    VJSONArray* collection = metrics.CreateCollection();
    ASSERT_GE(collection->GetCount(), 1u);
    VJSONValue record = collection->GetAt(0);
    EXPECT_EQ(record.GetProperty(VString("activityKind")).GetNumber(), 4);
    EXPECT_GE(record.GetProperty(VString("activityDuration")).GetNumber(), 0);
    EXPECT_EQ(Text(record.GetProperty(VString("activityData")).GetProperty(VString("title"))), "\"Import\"");
    collection->Release();
    metrics.EndSession();

    // Without a session nothing is recorded.
    progress->BeginSession(4, VString("Again"));
    progress->EndSession();
    collection = metrics.CreateCollection();
    EXPECT_EQ(collection->GetCount(), 0u);
    collection->Release();
}
