// The list archive, written and read.
#include "VTreeCommands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ResourceHandles.h"
#include "VTree.h"
#include "VUniToMacConverter.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"

using nuxo::VString;

namespace {

void PutLong(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

constexpr size_t kLegacyHeaderSize = 44;
constexpr size_t kLegacyRecordSize = 50;

VString TextOfPascal(const uint8_t* bytes, size_t length) {
    VString text;
    MacStringToVString(bytes, int32_t(length), text);
    return text;
}

// One legacy item list; null when it holds no item. Nested lists deeper than the tree's limit
// end the reading as a damaged list would.
VTree* LoadListOldFormat(VTreeArchiveReader& reader, VZqDatabase* database, int32_t depth) {
    VTree* tree = nullptr;
    while (!reader.fFailed) {
        const int16_t marker = reader.ReadShort();
        if (reader.fFailed || marker == 0) break;
        uint8_t record[kLegacyRecordSize];
        if (!reader.Read(record, sizeof(record))) break;
        auto be32 = [&](size_t at) {
            return int32_t(uint32_t(record[at]) << 24 | uint32_t(record[at + 1]) << 16 | uint32_t(record[at + 2]) << 8 |
                           record[at + 3]);
        };
        VString text;
        if (record[47] != 0) {
            uint8_t length = 0;
            uint8_t characters[255];
            if (!reader.Read(&length, 1) || !reader.Read(characters, length)) break;
            text = TextOfPascal(characters, length);
        } else {
            // The field holds at most 35 characters whatever its length byte says.
            text = TextOfPascal(record + 11, std::min<size_t>(record[10], 35));
        }
        if (tree == nullptr) tree = new VTree(database);
        nuxo::VRefPtr<VTreeItem> item = nuxo::VRefPtr<VTreeItem>::Adopt(tree->NewChild());
        item->SetString(text);
        item->SetTreeItemRef(be32(4));
        item->SetIconID(be32(0));
        if (record[8] != 0) item->SetFontStyle(record[8]);
        item->SetCustomDataLong("X", be32(4));
        item->SetCustomDataLong("Xl", be32(4));
        item->SetEditable(record[9] != 0);
        if (record[46] != 0) {
            if (depth >= kMaxTreeDepth) {
                reader.fFailed = true;
                break;
            }
            if (VTree* sub = LoadListOldFormat(reader, database, depth + 1)) {
                item->SetChildren(sub);
                sub->Release();
                item->SetCollapsedByDefault(false);
            }
        }
    }
    return tree;
}

}  // namespace

bool VTreeArchiveReader::Read(void* out, size_t count) {
    if (fFailed || count > fSize - fPosition) {
        fFailed = true;
        fPosition = fSize;
        return false;
    }
    if (count > 0) std::memcpy(out, fBytes + fPosition, count);
    fPosition += count;
    return true;
}

int32_t VTreeArchiveReader::ReadLong() {
    uint8_t b[4] = {};
    if (!Read(b, 4)) return 0;
    return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

int16_t VTreeArchiveReader::ReadShort() {
    uint8_t b[2] = {};
    if (!Read(b, 2)) return 0;
    return int16_t(uint16_t(b[0] << 8 | b[1]));
}

int16_t VTreeCommands::CommandZq_StreamListInNewHandle(const VTree* tree, Handle* outHandle) {
    *outHandle = nullptr;
    if (tree == nullptr) return -1;
    nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    tree->SaveToBag_v11(*bag);
    nuxo::VPtrStream stream;
    if (stream.OpenWriting() != nuxo::VE_OK) return -1;
    const nuxo::VError written = bag->WriteToStream(&stream);
    stream.CloseWriting();
    if (written != nuxo::VE_OK) return -1;
    std::vector<uint8_t> bytes;
    PutLong(bytes, kTreeTag);
    PutLong(bytes, 1);
    PutLong(bytes, uint32_t(stream.GetDataSize()));
    const auto* body = static_cast<const uint8_t*>(stream.GetDataPtr());
    bytes.insert(bytes.end(), body, body + stream.GetDataSize());
    Handle handle = NewHandle(int32_t(bytes.size()));
    if (handle == nullptr) return kMemFullErr;
    std::memcpy(*handle, bytes.data(), bytes.size());
    *outHandle = handle;
    return 0;
}

int32_t VTreeCommands::LoadArchivingVersion(VTreeArchiveReader& reader) {
    const int32_t tag = reader.ReadLong();
    const int32_t version = reader.ReadLong();
    return uint32_t(tag) == kTreeTag && !reader.fFailed ? version : 0;
}

VTree* VTreeCommands::LoadVTreeFromBuffer_v11(VTreeArchiveReader& reader, VZqDatabase* database) {
    const int32_t length = reader.ReadLong();
    if (reader.fFailed || length < 1 || size_t(length) > reader.fSize - reader.fPosition) return nullptr;
    const uint8_t* body = reader.fBytes + reader.fPosition;
    reader.fPosition += size_t(length);
    auto* tree = new VTree(database);
    nuxo::VRefPtr<nuxo::VValueBag> bag = nuxo::VRefPtr<nuxo::VValueBag>::Adopt(new nuxo::VValueBag);
    nuxo::VConstPtrStream stream(body, size_t(length));
    if (stream.OpenReading() == nuxo::VE_OK) {
        const nuxo::VError read = bag->ReadFromStream(&stream);
        stream.CloseReading();
        if (read == nuxo::VE_OK) tree->LoadFromBag_v11(*bag);
    }
    return tree;
}

VTree* VTreeCommands::LoadItemListRecsFromBuffer(VTreeArchiveReader& reader, VZqDatabase* database) {
    uint8_t header[kLegacyHeaderSize];
    if (!reader.Read(header, sizeof(header))) return nullptr;
    VTree* tree = LoadListOldFormat(reader, database, 0);
    if (tree == nullptr) tree = new VTree(database);
    const int16_t lineHeight = int16_t(uint16_t(header[38] << 8 | header[39]));
    if (lineHeight != 0) tree->SetLineHeight(lineHeight);
    tree->SetEditableByUser(header[37] != 0);
    return tree;
}
