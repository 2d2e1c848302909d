// The standard-output log: one line per bag whose level the mask lets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "corelay/VStandardOutputLog.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

TEST(StandardOutputLog, WritesTheLevelsOfItsMaskInTheLogFilesFormat) {
    FILE* output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    auto* log = new VStandardOutputLog(true, output);
    log->SetLevelMask(112);  // INFO, WARN, ERROR
    std::vector<VRefPtr<VValueBag>> bags;
    for (uint32_t level : {3u, 4u, 5u, 6u, 7u}) {
        auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        ILoggerBagKeys::SetLevel(*bag, level);
        bag->SetAttribute(StPackedDictionaryKey(ILoggerBagKeys::message), VString(GetLogLevelName(level)));
        bag->SetAttribute(StPackedDictionaryKey(ILoggerBagKeys::source), VString("Zq"));
        bags.push_back(bag);
    }
    std::vector<const VValueBag*> batch;
    for (const auto& bag : bags) batch.push_back(bag.Get());
    log->Put(batch);
    std::rewind(output);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), output) != nullptr) text += buffer;
    std::fclose(output);
    log->Release();
    EXPECT_EQ(text.find("DEBUG"), std::string::npos) << text;
    EXPECT_EQ(text.find("FATAL"), std::string::npos) << text;
    for (const char* level : {"INFO - INFO", "WARN - WARN", "ERROR - ERROR"})
        EXPECT_NE(text.find(std::string("[Zq] ") + level), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}
