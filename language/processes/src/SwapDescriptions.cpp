#include "SwapDescriptions.h"

#include <map>
#include <mutex>
#include <utility>

#include "nuxo/VStream.h"

namespace {

std::mutex sLock;

std::map<int16_t, std::vector<int16_t>>& Descriptions() {
    static std::map<int16_t, std::vector<int16_t>> descriptions;
    return descriptions;
}

}  // namespace

void RegisterSwapDescription(int16_t kind, std::vector<int16_t> fields) {
    std::lock_guard<std::mutex> lock(sLock);
    if (fields.empty())
        Descriptions().erase(kind);
    else
        Descriptions()[kind] = std::move(fields);
}

void SwapBytes2(int16_t kind, void* record, int32_t, void** outEnd, int32_t) {
    auto* p = static_cast<uint8_t*>(record);
    if (kind != 0) {
        std::vector<int16_t> fields;
        {
            std::lock_guard<std::mutex> lock(sLock);
            auto found = Descriptions().find(kind);
            if (found != Descriptions().end()) fields = found->second;
        }
        for (int16_t width : fields) {
            if (width < 0) {
                p += -width;
            } else {
                if (width == 2 || width == 4 || width == 8) nuxo::VStream::SwapBytesInPlace(p, size_t(width));
                p += width;
            }
        }
    }
    if (outEnd != nullptr) *outEnd = p;
}
