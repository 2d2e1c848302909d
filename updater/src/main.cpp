// The updater.
#include "UpdaterMain.h"
#include "nuxo/VCppMemMgr.h"
#include "nuxo/VObject.h"

int main(int argc, char** argv) {
    // The library made its memory manager before any static object; without one nothing can run.
    if (nuxo::VObject::sCppMemMgr == nullptr) nuxo::VObject::sCppMemMgr = new nuxo::VCppMemMgr(nuxo::eAllocatorDefault);
    if (nuxo::VObject::sCppMemMgr == nullptr) return 1;
    return UpdaterMain(argc, argv);
}
