// Writes legacy resource files for the tests: resources given as (type, number, bytes).
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zq_test {

struct LegacyResource {
    std::string type;  // four characters
    int16_t number;
    std::string bytes;
};

inline void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}
inline void Put16(std::string& out, uint16_t v) {
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xFF));
}

inline std::string BuildLegacyResourceFile(const std::vector<LegacyResource>& resources) {
    std::string data;
    std::map<std::string, std::vector<std::pair<int16_t, uint32_t>>> byType;
    for (const LegacyResource& r : resources) {
        byType[r.type].push_back({r.number, uint32_t(data.size())});
        Put32(data, uint32_t(r.bytes.size()));
        data += r.bytes;
    }
    std::string typeList, refLists;
    Put16(typeList, uint16_t(byType.size() - 1));
    const uint32_t typeListSize = 2 + 8 * uint32_t(byType.size());
    for (const auto& [type, refs] : byType) {
        typeList += type.substr(0, 4);
        Put16(typeList, uint16_t(refs.size() - 1));
        Put16(typeList, uint16_t(typeListSize + refLists.size()));
        for (const auto& [number, offset] : refs) {
            Put16(refLists, uint16_t(number));
            Put16(refLists, 0xFFFF);  // no name
            Put32(refLists, offset & 0x00FFFFFF);
            Put32(refLists, 0);
        }
    }
    std::string map(22, '\0');
    Put16(map, 0);       // attributes
    Put16(map, 28);      // type list offset
    Put16(map, uint16_t(28 + typeList.size() + refLists.size()));  // name list offset (empty)
    map += typeList + refLists;
    std::string file;
    Put32(file, 256);
    Put32(file, uint32_t(256 + data.size()));
    Put32(file, uint32_t(data.size()));
    Put32(file, uint32_t(map.size()));
    file.resize(256, '\0');
    return file + data + map;
}

inline void WriteLegacyResourceFile(const std::string& path, const std::vector<LegacyResource>& resources) {
    std::ofstream(path, std::ios::binary) << BuildLegacyResourceFile(resources);
}

}  // namespace zq_test
