// A process object and a temporary folder for the session tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ProcessTestSupport.h"
#include "nuxo/VFile.h"
#include "nuxo/VXMLParser.h"

namespace session_test {

class SessionTest : public nuxo_test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        // The program brings the XML parser up at start; definition files need it.
        ASSERT_TRUE(nuxo::VXMLParser::Init());
        char pattern[] = "/tmp/zq-session-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(fFolder);
        nuxo::VXMLParser::DeInit();
        ProcessTest::TearDown();
    }

    nuxo::VFile File(const std::string& inName) const {
        return nuxo::VFile(nuxo::VString((fFolder + "/" + inName).c_str()), nuxo::FPS_POSIX);
    }

    std::string fFolder;
};

}  // namespace session_test
