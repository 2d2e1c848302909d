// The memory manager over the C library: block semantics, figures, allocator choice and the leak
// dump file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "FileTestSupport.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VCppMemMgr.h"
#include "nuxo/VMemory.h"
#include "nuxo/VObject.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/XMacStackCrawl.h"

using namespace nuxo;

TEST(VCppMemMgr, TheProcessManagerExistsBeforeAnyTest) {
    ASSERT_NE(VObject::sCppMemMgr, nullptr);
    // The C library's allocator unless the run asked for the own one.
    std::string setting = VCppMemMgr::GetAllocatorSetting();
    EXPECT_EQ(VObject::sCppMemMgr->UsesStdlib(), !VCppMemMgr::ValueSelectsOwnAllocator(setting.c_str()));
}

TEST(VCppMemMgr, ReallocKeepsTheLeadingBytes) {
    VCppMemMgr* mgr = VObject::sCppMemMgr;
    char* block = static_cast<char*>(mgr->Realloc(nullptr, 8));  // a null block allocates
    ASSERT_NE(block, nullptr);
    memcpy(block, "abcdefgh", 8);
    block = static_cast<char*>(mgr->Realloc(block, 4000));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memcmp(block, "abcdefgh", 8), 0);
    EXPECT_GE(mgr->GetPtrSize(block), 4000u);
    block = static_cast<char*>(mgr->Realloc(block, 3));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memcmp(block, "abc", 3), 0);
    EXPECT_EQ(mgr->Realloc(block, 0), nullptr);  // frees
}

TEST(VCppMemMgr, HelpersAndFigures) {
    VMemory::DisposePtr(nullptr);
    auto* zeroed = static_cast<unsigned char*>(VMemory::NewPtrClear(64, kMemTagSort));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(zeroed[i], 0);
    zeroed = static_cast<unsigned char*>(VMemory::SetPtrSize(zeroed, 128));
    ASSERT_NE(zeroed, nullptr);
    VMemory::DisposePtr(zeroed);

    // The C library's figures, whichever allocator this run gave the process.
    std::unique_ptr<VCppMemMgr> stdlib(new VCppMemMgr(eAllocatorStdlib));
    VCppMemMgr* mgr = stdlib.get();
    auto* array = static_cast<int*>(mgr->Calloc(16, sizeof(int), kMemTagArray));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array[15], 0);
    mgr->Free(array);
    EXPECT_EQ(mgr->Calloc(-1, 4, kMemTagArray), nullptr);

    size_t reserved = 0, used = 7;
    mgr->GetMemUsageInfo(reserved, used);
    EXPECT_EQ(reserved, 1048576u);
    EXPECT_EQ(used, 0u);
    EXPECT_FALSE(mgr->AddVirtualAllocation(40u << 20, nullptr, false));
    EXPECT_EQ(mgr->CountVirtualAllocations(), 1);
    EXPECT_EQ(mgr->GetAllocatedMem(), 1048576u);
    EXPECT_EQ(mgr->GetUsedMem(), 0u);

    VMemStats stats;
    stats.fUsedMem = 5;
    stats.fNbBigBlocks = 3;
    stats.fTags[kMemTagString].fCount = 2;
    mgr->GetStatistics(stats, -1);
    EXPECT_EQ(stats.fUsedMem, 0u);
    EXPECT_EQ(stats.fNbBigBlocks, 0);
    EXPECT_EQ(stats.fTags.size(), 1u);  // only the scalar part is zeroed
}

TEST(VMemStats, TextDump) {
    VMemStats stats;
    stats.fUsedMem = 100;
    stats.fFreeMem = 20;
    stats.fBiggestFreeBlock = 8;
    stats.fNbObjects = 2;
    stats.fTags[kMemTagString] = {3, 96};
    stats.fTags[kMemTagArray] = {1, 4};
    VPtrStream stream;
    stream.OpenWriting();
    stream.SetCharSet(VTC_UTF_8);
    stream.SetCarriageReturnMode(eCRM_NONE);
    EXPECT_EQ(stats.DumpToStream(&stream), VE_OK);
    std::string text(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
    stream.CloseWriting();
    EXPECT_EQ(text,
              "Used Mem = 100\nFree Mem = 20\nBiggest Free Block = 8\n\n\nNb Objects = 2\n\n\n\n\n"
              "Blocks by Tags\n\narr  : 1   ,  mem = 4\nstr  : 3   ,  mem = 96\n");
}

TEST(VCppMemMgr, AllocatorChoiceFromTheBundleKey) {
    struct Case { const char* value; bool own; };
    static const Case kCases[] = {{"nuxo", true},  {"NuXo", true},    {"stdlib", false},
                                  {"STDLIB", false}, {"other", false}, {nullptr, false}};
    for (const auto& c : kCases)
        EXPECT_EQ(VCppMemMgr::ValueSelectsOwnAllocator(c.value), c.own) << (c.value ? c.value : "(absent)");
}

TEST(VCppMemMgr, ASecondManagerLivesInVirtualMemory) {
    auto* mgr = new VCppMemMgr(eAllocatorStdlib);
    ASSERT_NE(mgr, nullptr);
    void* block = mgr->Malloc(100, false, kMemTagMemoryBuffer);
    EXPECT_NE(block, nullptr);
    mgr->Free(block);
    delete mgr;
}

TEST(VCppMemMgr, MemoryHogsRegisterAndUnregister) {
    VCppMemMgr* mgr = VObject::sCppMemMgr;
    VMemoryHog* first = mgr->RegisterMemHog();
    VMemoryHog* second = mgr->RegisterMemHog();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetTaskID(), VTaskMgr::GetCurrentTaskID());
    EXPECT_TRUE(first->GetLock().Lock());
    EXPECT_TRUE(first->GetLock().Unlock());
    mgr->UnRegisterMemHog(first);
    VMemoryHog unknown(0);
    mgr->UnRegisterMemHog(&unknown);  // not registered: nothing happens
    mgr->UnRegisterMemHog(second);
}

TEST(VLeaksChecker, CountsRegisteredCrawlsOnlyWhileEnabled) {
    VLeaksChecker checker;
    XMacStackCrawl ignored;
    checker.RegisterBlock(ignored);  // disabled: nothing loaded, nothing counted
    EXPECT_EQ(ignored.GetCount(), 0);
    EXPECT_EQ(checker.GetLeakCount(), 0);

    checker.SetLeaksCheck(true);
    checker.SetStackFramesToSkip(0);
    XMacStackCrawl first, second;
    checker.RegisterBlock(first);
    checker.RegisterBlock(second);
    EXPECT_GT(first.GetCount(), 0);
    EXPECT_LE(first.GetCount(), 8);
    EXPECT_EQ(checker.GetLeakCount(), 2);
    checker.UnregisterBlock(first);
    checker.UnregisterBlock(ignored);  // no frame: not counted
    EXPECT_EQ(checker.GetLeakCount(), 1);

    nuxo::test::ScratchFolder scratch;  // not a shared name: test programs run at once
    std::string base = scratch.Posix("leaks_one");
    FILE* file = checker.OpenDumpFileAt(base.c_str(), "cpp");
    ASSERT_NE(file, nullptr);
    fclose(file);
    std::ifstream in(base + ".cpp.leaks");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("You have one leak:\n\n"), std::string::npos) << text.str();
    std::remove((base + ".cpp.leaks").c_str());
}

TEST(VLeaksChecker, DumpFileHeader) {
    VLeaksChecker checker;
    EXPECT_FALSE(checker.SetLeaksCheck(true));
    EXPECT_TRUE(checker.SetLeaksCheck(true));
    EXPECT_EQ(checker.OpenDumpFileAt("", "cpp"), nullptr);

    nuxo::test::ScratchFolder scratch;  // not a shared name: test programs run at once
    std::string base = scratch.Posix("leaks_tool");
    FILE* file = checker.OpenDumpFileAt(base.c_str(), "cpp");
    ASSERT_NE(file, nullptr);
    fclose(file);
    std::ifstream in(base + ".cpp.leaks");
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    EXPECT_NE(content.find("No memory leaks.\n"), std::string::npos) << content;
    EXPECT_NE(content.find(", 20"), std::string::npos);  // the dated first line
    std::remove((base + ".cpp.leaks").c_str());
}

TEST(VObject, DefaultDumpsAreEmpty) {
    struct VPlain : VObject {};
    VPlain plain;
    char buffer[8];
    int size = 8;
    EXPECT_EQ(plain.DebugDump(buffer, size), 7);
    EXPECT_EQ(size, 0);
}
