// The packed form of a method, written and read, and its place among the database's resources.
#include <cstdlib>
#include <cstring>
#include <new>

#include "LanguageDatabase.h"
#include "SwapTokens.h"
#include "TokenStrings.h"
#include "VZqTokens.h"

namespace {

constexpr uint8_t kSignature[6] = {0x45, 0x56, 0x53, 0x52, 0x4F, 0x49};
constexpr int32_t kMethodHeader = 10;
// Header bytes 0-7 of the line, its signature and version; the end token follows the tokens.
constexpr int32_t kLineOverhead = 18;
// The least a line takes in the form: its length word and an empty line.
constexpr int32_t kLeastLine = 2 + kLineOverhead;
constexpr uint32_t kResourceType = 0x43435A71;  // 'CCZq'

constexpr int16_t kErrDamaged = -1;
constexpr int16_t kErrMemory = -108;
constexpr int16_t kErrNoResourceFile = -38;

// The lines' tokens as the form holds them: the token length in the header, bounded by the block.
int32_t PackedTokenLength(calcrec** formula) { return GetFormulaTokenLength(formula); }

// Frees the duplicates made for packing.
struct StDuplicates {
    std::vector<calcrec**> lines;
    ~StDuplicates() {
        for (calcrec**& line : lines) DisposeFormula(line);
    }
};

}  // namespace

void VZqTokens::PackFormula(calcrec** formula, VPackedMethodBuffer& buffer, bool unicode) {
    const int32_t tokens = PackedTokenLength(formula);
    const size_t used = buffer.GetDataSize();
    const size_t wanted = used + 2 + size_t(tokens) + kLineOverhead;
    if (wanted > buffer.GetAllocatedSize() && !buffer._EnlargeAmortized(wanted)) return;
    uint8_t* out = static_cast<uint8_t*>(buffer.GetDataPtr()) + used;
    WriteTokenInt16(out, tokens + kLineOverhead);
    // Header bytes 0-7 as they are, the token length set to what is written.
    std::memcpy(out + 2, *formula, 8);
    WriteTokenInt16(out + 4, tokens);
    std::memcpy(out + 10, kSignature, sizeof kSignature);
    WriteTokenInt16(out + 16, unicode ? kFormulaVersionUnicode : kFormulaVersionMacRoman);
    if (tokens > 0) std::memcpy(out + 18, FormulaTokens(formula), size_t(tokens));
    out[18 + tokens] = plusrien;
    out[19 + tokens] = 0;
    buffer.SetDataSize(wanted);
}

bool VZqTokens::Pack(VPackedMethodBuffer& buffer, bool unicode, bool swap) const {
    buffer.SetSize(0);
    StDuplicates duplicates;
    const std::vector<calcrec**>* lines = &fLines;
    if (!unicode) {
        try {
            duplicates.lines.reserve(fLines.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (calcrec** line : fLines) {
            calcrec** copy = DuplicateFormula(line);
            if (copy == nullptr) return false;
            ConvertUnicodeFormulaToAscii(copy);
            duplicates.lines.push_back(copy);
        }
        lines = &duplicates.lines;
    }
    size_t total = kMethodHeader;
    for (calcrec** line : *lines) total += 2 + size_t(PackedTokenLength(line)) + kLineOverhead;
    if (!buffer.SetSize(total)) return false;
    buffer.SetDataSize(0);
    uint8_t* out = static_cast<uint8_t*>(buffer.GetDataPtr());
    std::memcpy(out, kSignature, sizeof kSignature);
    WriteTokenInt16(out + 6, unicode ? kFormulaVersionUnicode : kFormulaVersionMacRoman);
    WriteTokenInt16(out + 8, -int32_t(lines->size()));
    buffer.SetDataSize(kMethodHeader);
    for (calcrec** line : *lines) PackFormula(line, buffer, unicode);
    if (swap) SwapProcZq(kSwapFromNative, int64_t(buffer.GetDataSize()), out);
    return true;
}

VZqTokens* VZqTokens::CreateTokens(const void* data, size_t size, int16_t* outError) {
    int16_t error = 0;
    VZqTokens* tokens = nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto fail = [&](int16_t code) -> VZqTokens* {
        if (tokens != nullptr) tokens->Release();
        if (outError != nullptr) *outError = code;
        erreure = code;
        return nullptr;
    };
    if (bytes == nullptr || size < size_t(kMethodHeader)) return fail(kErrDamaged);
    const bool signed_ = std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
    const int16_t version = ReadTokenInt16(bytes + 6);
    const int64_t count = std::abs(int64_t(ReadTokenInt16(bytes + 8)));
    // Every line takes at least its length word and an empty line: a count the data cannot hold
    // is refused before anything is allocated.
    if (count > int64_t(size - kMethodHeader) / kLeastLine) return fail(kErrDamaged);
    tokens = Create();
    if (tokens == nullptr) return fail(kErrMemory);
    tokens->fVersion = signed_ ? version : 0;
    try {
        tokens->fLines.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        return fail(kErrMemory);
    }
    const bool convert = !signed_ || version < kFormulaVersionUnicode;
    size_t at = kMethodHeader;
    for (int64_t line = 0; line < count; ++line) {
        if (size - at < 2) return fail(kErrDamaged);
        const int32_t length = ReadTokenInt16(bytes + at);
        at += 2;
        if (length < kLineOverhead || size_t(length) > size - at ||
            ReadTokenInt16(bytes + at + 2) != length - kLineOverhead)
            return fail(kErrDamaged);
        calcrec** formula = AllocateFormula(length);
        if (formula == nullptr) return fail(kErrMemory);
        std::memcpy(*formula, bytes + at, size_t(length));
        at += size_t(length);
        if (convert) ConvertAsciiFormulaToUnicode(formula);
        tokens->fLines.push_back(formula);
    }
    if (outError != nullptr) *outError = error;
    return tokens;
}

int32_t VZqTokens::WriteResource(ILanguageDatabase* database, int32_t number) const {
    ILanguageResourceFile* file = database != nullptr ? database->GetResourceFile() : nullptr;
    if (file == nullptr) return kErrNoResourceFile;
    VPackedMethodBuffer buffer;
    if (!Pack(buffer, database->WithUnicodeTokens(), false)) return kErrMemory;
    return file->WriteResource(kResourceType, number, buffer.GetDataPtr(), buffer.GetDataSize());
}

int32_t VZqTokens::AddResource(ILanguageDatabase* database, int32_t* outNumber) const {
    if (outNumber != nullptr) *outNumber = 0;
    ILanguageResourceFile* file = database != nullptr ? database->GetResourceFile() : nullptr;
    if (file == nullptr) return kErrNoResourceFile;
    VPackedMethodBuffer buffer;
    if (!Pack(buffer, database->WithUnicodeTokens(), false)) return kErrMemory;
    const int32_t number = file->GetUniqueNumber(kResourceType);
    const int32_t error = file->WriteResource(kResourceType, number, buffer.GetDataPtr(), buffer.GetDataSize());
    if (error == 0 && outNumber != nullptr) *outNumber = number;
    return error;
}
