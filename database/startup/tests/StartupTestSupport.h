// Helpers of the start-up tests over the base library's file test support: files and records
// made in a line.
#pragma once

#include <string>

#include "FileTestSupport.h"
#include "VDatabaseStartupParameters.h"
#include "nuxo/VFile.h"
#include "nuxo/VRefPtr.h"

namespace startup_test {

using nuxo::test::FileText;
using nuxo::test::PutFile;
using nuxo::test::S;
using nuxo::test::ScopedEnv;
using nuxo::test::ScratchFolder;
using nuxo::test::U8;

inline nuxo::VRefPtr<nuxo::VFile> FileAt(const std::string& posixPath) {
    return nuxo::VRefPtr<nuxo::VFile>::Adopt(new nuxo::VFile(S(posixPath), nuxo::FPS_POSIX));
}

inline nuxo::VRefPtr<VDatabaseStartupParameters> NewParameters() {
    return nuxo::VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
}

}  // namespace startup_test
