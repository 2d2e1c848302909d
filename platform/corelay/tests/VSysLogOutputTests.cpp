// The system-log output: the levels of its mask, each with its system-log priority.
#include <gtest/gtest.h>
#include <syslog.h>

#include <string>
#include <utility>
#include <vector>

#include "corelay/VSysLogOutput.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

TEST(SysLogOutput, SendsTheLevelsOfItsMaskWithTheirPriorities) {
    std::vector<std::pair<int, std::string>> sent;
    auto* log = new VSysLogOutput(VString("Zq Server"),
                                  [&sent](int priority, const std::string& text) { sent.emplace_back(priority, text); });
    EXPECT_EQ(log->GetIdentifier(), "Zq Server");
    log->SetLevelMask(232);  // DEBUG, WARN, ERROR, FATAL
    std::vector<VRefPtr<VValueBag>> bags;
    for (uint32_t level = 0; level < 8; ++level) {
        auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        ILoggerBagKeys::SetLevel(*bag, level);
        bag->SetAttribute(StPackedDictionaryKey(ILoggerBagKeys::message), VString("é ") + VString(GetLogLevelName(level)));
        bags.push_back(bag);
    }
    std::vector<const VValueBag*> batch;
    for (const auto& bag : bags) batch.push_back(bag.Get());
    log->Put(batch);
    log->Release();
    const std::vector<std::pair<int, std::string>> expected{
        {LOG_DEBUG, "é DEBUG"}, {LOG_WARNING, "é WARN"}, {LOG_ERR, "é ERROR"}, {LOG_CRIT, "é FATAL"}};
    // The text is the log files' message text (it may carry the task's details after it).
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].first, expected[i].first) << i;
        EXPECT_EQ(sent[i].second.rfind(expected[i].second, 0), 0u) << sent[i].second;
    }
}
