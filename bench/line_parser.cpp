// The line parser: typical method lines parsed and built into formulas, beside Lua 5.4 compiling
// the equivalent statements (luaL_loadbuffer) in the same run. A whole method of 2000 such lines
// taken from text to tokens, packed, read back and written as text, beside Lua loading the same
// program's source, dumping it (lua_dump) and loading the binary chunk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "CParser.h"
#include "VZqTokens.h"
#include "FakeLanguageDatabase.h"
#include "VLegacyLanguage.h"
#include "nuxo/VFile.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VLocalizationManager.h"
#include "nuxo/VProcess.h"

namespace {

const char16_t* const kLines[] = {
    u"$total:=$total+[T]F*1.2",
    u"If ($name#\"\") & ($count>10)",
    u"$text:=Substring($source;1;Length($source)-2)",
    u"For ($i;1;Size of array($items))",
    u"$o.value:=$c[$i].price  // price",
    u"$d:=!2020-02-28!+?12:30:00?",
};
const char* const kLuaLines[] = {
    "total = total + T.F * 1.2",
    "if (name ~= \"\") and (count > 10) then end",
    "text = string.sub(source, 1, #source - 2)",
    "for i = 1, #items do end",
    "o.value = c[i].price -- price",
    "d = date(2020, 2, 28) + time(12, 30, 0)",
};

// The English-US dictionary from the staged bundle of the build tree, made once.
const VLegacyLanguage* Dictionary() {
    static const VLegacyLanguage* dictionary = []() -> const VLegacyLanguage* {
        auto* process = new nuxo::VProcess;
        process->Init(0);
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return nullptr;
        std::string build(path, size_t(n));
        build = build.substr(0, build.rfind('/'));
        build = build.substr(0, build.rfind('/'));
        const std::string resources = build + "/Zq.app/Contents/Resources/";
        VLegacyLanguage::SetResourcesFolder(nuxo::VString(resources.c_str()));
        auto* manager = new nuxo::VLocalizationManager(1033);
        nuxo::VFile file(nuxo::VFilePath(nuxo::VString((resources + "Language.xlf").c_str()), nuxo::FPS_POSIX));
        manager->LoadFile(&file, true);
        VLegacyLanguage* english = VLegacyLanguage::CreateEnglishUS(manager);
        manager->Release();
        return english;
    }();
    return dictionary;
}

// The dictionary, or null with the benchmark skipped.
const VLegacyLanguage* DictionaryFor(benchmark::State& state) {
    const VLegacyLanguage* language = Dictionary();
    if (language == nullptr) state.SkipWithError("no staged dictionary");
    return language;
}

void BM_ZqParseLines(benchmark::State& state) {
    const VLegacyLanguage* language = DictionaryFor(state);
    if (language == nullptr) return;
    token_test::FakeLanguageDatabase database;
    token_test::StOpenFakeDatabase open(&database);
    std::vector<nuxo::VString> lines;
    for (const char16_t* line : kLines)
        lines.emplace_back().FromUniString(reinterpret_cast<const nuxo::UniChar*>(line),
                                           int32_t(std::char_traits<char16_t>::length(line)));
    CParser parser(false, &database, false, language);
    for (auto _ : state) {
        for (const nuxo::VString& line : lines) {
            parser.Parse(nullptr, line, false, nullptr);
            calcrec** formula = parser.CreateCalc();
            benchmark::DoNotOptimize(formula);
            DisposeFormula(formula);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::size(kLines)));
}
BENCHMARK(BM_ZqParseLines);

void BM_LuaLoadStatements(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    for (auto _ : state) {
        for (const char* line : kLuaLines) {
            int status = luaL_loadbuffer(lua, line, std::char_traits<char>::length(line), "line");
            benchmark::DoNotOptimize(status);
            lua_pop(lua, 1);
        }
    }
    lua_close(lua);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(std::size(kLuaLines)));
}
BENCHMARK(BM_LuaLoadStatements);

constexpr int kMethodLines = 2000;

void BM_ZqMethodTextPackReadText(benchmark::State& state) {
    const VLegacyLanguage* language = DictionaryFor(state);
    if (language == nullptr) return;
    token_test::FakeLanguageDatabase database;
    token_test::StOpenFakeDatabase open(&database);
    nuxo::VString text;
    for (int i = 0; i < kMethodLines; ++i) {
        const char16_t* line = kLines[size_t(i) % std::size(kLines)];
        if (i > 0) text.AppendUniChar(u'\r');
        text.AppendUniChars(reinterpret_cast<const nuxo::UniChar*>(line), int32_t(std::char_traits<char16_t>::length(line)));
    }
    VPackedMethodBuffer buffer;
    nuxo::VString back;
    for (auto _ : state) {
        VZqTokens* tokens = VZqTokens::CreateTokens(&database, language, false, nullptr, text);
        if (tokens == nullptr || !tokens->Pack(buffer, true, false)) {
            state.SkipWithError("no tokens");
            return;
        }
        int16_t error = 0;
        VZqTokens* read = VZqTokens::CreateTokens(buffer.GetDataPtr(), buffer.GetDataSize(), &error);
        if (read == nullptr || read->GetLineCount() != kMethodLines) {
            state.SkipWithError("not read back");
            return;
        }
        read->GetText(nullptr, 0, back, language);
        benchmark::DoNotOptimize(back.GetLength());
        read->Release();
        tokens->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMethodLines);
}
BENCHMARK(BM_ZqMethodTextPackReadText);

int LuaWrite(lua_State*, const void* data, size_t size, void* chunk) {
    static_cast<std::string*>(chunk)->append(static_cast<const char*>(data), size);
    return 0;
}

void BM_LuaMethodLoadDumpLoad(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < kMethodLines; ++i) {
        source += kLuaLines[size_t(i) % std::size(kLuaLines)];
        source += '\n';
    }
    lua_State* lua = luaL_newstate();
    std::string chunk;
    for (auto _ : state) {
        if (luaL_loadbufferx(lua, source.data(), source.size(), "method", "t") != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        chunk.clear();
        lua_dump(lua, LuaWrite, &chunk, 0);
        lua_pop(lua, 1);
        if (luaL_loadbufferx(lua, chunk.data(), chunk.size(), "method", "b") != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        lua_pop(lua, 1);
    }
    lua_close(lua);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMethodLines);
}
BENCHMARK(BM_LuaMethodLoadDumpLoad);

}  // namespace
