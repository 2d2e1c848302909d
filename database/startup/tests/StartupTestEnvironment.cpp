// The XML layer is brought up once for the start-up tests, as the process object does at start.
#include <gtest/gtest.h>

#include "nuxo/VXMLParser.h"

namespace {

class XMLEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(nuxo::VXMLParser::Init()); }
};

const ::testing::Environment* const kXMLEnvironment = ::testing::AddGlobalTestEnvironment(new XMLEnvironment);

}  // namespace
