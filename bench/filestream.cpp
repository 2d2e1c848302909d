// Sequential file transfers: the buffered file stream beside the C library's fread/fwrite, for
// small records (where buffering matters) and large blocks (where it should step aside).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nuxo/VFile.h"
#include "nuxo/VFileStream.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

namespace {

constexpr size_t kFileBytes = 8 << 20;

// A scratch file of kFileBytes, removed at the end of the program.
const std::string& ScratchFile() {
    static std::string path = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zqbench-XXXXXX";
        int fd = mkstemp(pattern.data());
        std::vector<char> bytes(kFileBytes, 'z');
        if (fd >= 0) {
            ssize_t n = write(fd, bytes.data(), bytes.size());
            (void)n;
            close(fd);
        }
        atexit([] { unlink(ScratchFile().c_str()); });
        return pattern;
    }();
    return path;
}

nuxo::VFile* NewScratchVFile() {
    return new nuxo::VFile(nuxo::VFilePath(nuxo::VString(ScratchFile().c_str()), nuxo::FPS_POSIX));
}

void BM_VFileStreamRead(benchmark::State& state) {
    const size_t chunk = size_t(state.range(0));
    std::vector<char> buffer(chunk);
    nuxo::VFile* file = NewScratchVFile();
    for (auto _ : state) {
        nuxo::VFileStream stream(file);
        stream.OpenReading();
        for (size_t done = 0; done < kFileBytes; done += chunk) stream.GetData(buffer.data(), chunk);
        stream.CloseReading();
        benchmark::DoNotOptimize(buffer.data());
    }
    file->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_FreadRead(benchmark::State& state) {
    const size_t chunk = size_t(state.range(0));
    std::vector<char> buffer(chunk);
    for (auto _ : state) {
        FILE* f = fopen(ScratchFile().c_str(), "rb");
        for (size_t done = 0; done < kFileBytes; done += chunk) {
            size_t n = fread(buffer.data(), 1, chunk, f);
            benchmark::DoNotOptimize(n);
        }
        fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_VFileStreamWrite(benchmark::State& state) {
    const size_t chunk = size_t(state.range(0));
    std::vector<char> buffer(chunk, 'w');
    nuxo::VFile* file = NewScratchVFile();
    for (auto _ : state) {
        nuxo::VFileStream stream(file);
        stream.OpenWriting();
        for (size_t done = 0; done < kFileBytes; done += chunk) stream.PutData(buffer.data(), chunk);
        stream.CloseWriting(true);
    }
    file->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_FwriteWrite(benchmark::State& state) {
    const size_t chunk = size_t(state.range(0));
    std::vector<char> buffer(chunk, 'w');
    for (auto _ : state) {
        FILE* f = fopen(ScratchFile().c_str(), "r+b");
        for (size_t done = 0; done < kFileBytes; done += chunk) fwrite(buffer.data(), 1, chunk, f);
        // The stream's close makes the bytes durable; so must the C library's side.
        fflush(f);
        fsync(fileno(f));
        fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

}  // namespace

BENCHMARK(BM_VFileStreamRead)->Arg(16)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_FreadRead)->Arg(16)->Arg(4096)->Arg(1 << 20);
// Writing ends with fsync, which waits for the disk without using the processor: wall time.
BENCHMARK(BM_VFileStreamWrite)->Arg(16)->Arg(4096)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_FwriteWrite)->Arg(16)->Arg(4096)->Arg(1 << 20)->UseRealTime();
