// A small project in a scratch folder, opened once per fuzz run, with a database that holds it and
// (when asked) its code repository: the code targets read maps, descriptors and class definitions
// against it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "VZqDatabase.h"
#include "VZqProject.h"
#include "nuxo/VFile.h"

namespace nuxo::fuzz {

struct CodeProject {
    explicit CodeProject(const char* inTag, bool inWithRepository = true) {
        folder = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/zq-fuzz-" + inTag + "-" +
                 std::to_string(getpid());
        std::filesystem::create_directories(folder + "/P/Project/Sources/Methods");
        std::filesystem::create_directories(folder + "/P/Project/Sources/Classes");
        std::ofstream(folder + "/P/Project/P.ZqProject") << "{}";
        std::ofstream(folder + "/P/Project/Sources/Methods/m.zqm") << "x";
        std::ofstream(folder + "/P/Project/Sources/Classes/C.zqm") << "Class constructor";
        VFile file(VString((folder + "/P/Project/P.ZqProject").c_str()), FPS_POSIX);
        project = VZqProject::Create(&file, nullptr, false);
        database = new VZqDatabase;
        database->SetZqProject(project);
        if (inWithRepository) database->_Init_Repository(false);
    }
    std::string folder;
    VZqProject* project;
    VZqDatabase* database;
};

}  // namespace nuxo::fuzz
