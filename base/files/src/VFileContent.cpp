// Whole-file content: a file read into memory or replaced in one piece, as bytes, text or JSON,
// and temporary files. Every open file used here is closed before returning; the first error met
// is the result. The text forms reach the bytes through the virtual GetContent and SetContent.
#include "nuxo/VFile.h"

#include <cstring>

#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFileDesc.h"
#include "nuxo/VFileError.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VTextConverters.h"
#include "nuxo/VUUID.h"

namespace nuxo {

namespace {

// An open file that is closed when the scope ends.
class StOpenFile {
public:
    ~StOpenFile() { delete fDesc; }
    VFileDesc** operator&() { return &fDesc; }
    VFileDesc* operator->() const { return fDesc; }

private:
    VFileDesc* fDesc = nullptr;
};

// The file's folder chain is made first; a failure there shows when the file is opened.
void CreateParentFolders(const VFile& file) {
    VRefPtr<VFolder> parent = VRefPtr<VFolder>::Adopt(file.RetainParentFolder(false));
    if (parent.Get() != nullptr) parent->CreateRecursive(false);
}

}  // namespace

// ---- Bytes ----

VError VFile::GetContent(VMemoryBuffer<>& ioContent) const {
    StOpenFile desc;
    VError err = Open(FA_READ, &desc, FO_FollowSymLink);
    if (err != VE_OK) return err;
    int64_t size = desc->GetSize();
    // A file larger than memory can hold is a failure, never an empty success.
    if (size < 0 || uint64_t(size) > uint64_t(SIZE_MAX) || !ioContent.SetSize(VSize(size)))
        return VFileError::Throw(fPath, VE_MEMORY_FULL, VE_OK, {VFileError::Param("size", size)});
    if (size == 0) return VE_OK;
    return desc->GetData(ioContent.GetDataPtr(), VSize(size), 0);
}

// Replaced whole: a crash mid-write leaves the old content, never an empty or partial file.
VError VFile::SetContent(const void* data, VSize size) const {
    CreateParentFolders(*this);
    StOpenFile desc;
    VError err = OpenReplacement(FA_READ_WRITE, &desc, FO_FollowSymLink | FO_CreateIfNotFound);
    if (err == VE_OK && size > 0) err = desc->PutData(data, size, 0);
    if (err == VE_OK) err = desc->CommitReplacement();
    return err;
}

VError VFile::ReplaceContent(const void* data, VSize size) const {
    // SetContent replaces the file whole already; a failure is one to write the file.
    VError err = SetContent(data, size);
    return err == VE_OK || err == VE_FILE_CANNOT_WRITE ? err : VFileError::Throw(fPath, VE_FILE_CANNOT_WRITE, err);
}

VError VFile::AppendContent(const void* data, VSize size) const {
    CreateParentFolders(*this);
    StOpenFile desc;
    VError err = Open(FA_READ_WRITE, &desc, FO_FollowSymLink | FO_CreateIfNotFound);
    if (err == VE_OK && size > 0) err = desc->PutData(data, size, desc->GetSize());
    return err;
}

bool VFile::IsWritable() const {
    // The answer is the result: the error of a refused open concerns nobody.
    StErrorContextInstaller quiet(false, true);
    StOpenFile desc;
    return Open(FA_READ_WRITE, &desc, FO_ReadAhead) == VE_OK;
}

VFile* VFile::CreateTemporaryFile() {
    VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(VFolder::RetainSystemFolder(eFK_Temporary, false));
    if (folder.Get() == nullptr) return nullptr;
    VString name("nxq_");
    VString digits;
    VUUID(true).GetString(digits);
    name.AppendString(digits);
    VFile* file = new VFile(*folder, name, FPS_SYSTEM);
    // Made exclusively and for the owner only: the temporary folder is shared by every user.
    if (VFileError::Wrap(file->fImpl.CreatePrivate(), file->fPath, VE_FILE_CANNOT_CREATE) != VE_OK) {
        file->Release();
        return nullptr;
    }
    return file;
}

// ---- Text and JSON ----

namespace {

// The result of a text form: the last error its work pushed, also one that did not stop it (a
// text that could not grow while decoding), else its own code.
VError LastErrorOr(const StErrorContextInstaller& errors, VError err) {
    VError last = errors.GetLastError();
    return last != VE_OK ? last : err;
}

VError ReadContentAsString(const IFile& file, VString& outText, CharSet charSet, ECarriageReturnMode mode) {
    VMemoryBuffer<> content;
    VError err = file.GetContent(content);
    if (err != VE_OK) {
        outText.Clear();
        return err;
    }
    // A leading byte-order mark names the set, whatever the caller said.
    CharSet used = charSet;
    CharSet marked = VTC_UNKNOWN;
    if (VTextConverters::ParseBOM(content.GetDataPtr(), content.GetDataSize(), nullptr, &marked)) used = marked;
    VToUnicodeConverter* converter = VTextConverters::Get()->RetainToUnicodeConverter(used);
    bool valid = converter->IsValid();
    converter->Release();
    if (!valid) {
        outText.Clear();
        _ThrowError(VE_STREAM_NO_TEXT_CONVERTER);
        return VE_STREAM_NO_TEXT_CONVERTER;
    }
    outText.FromBlockWithOptionalBOM(content.GetDataPtr(), content.GetDataSize(), charSet);
    outText.ConvertCarriageReturns(mode);
    return VE_OK;
}

VError WriteContentAsString(const IFile& file, const VString& text, CharSet charSet, ECarriageReturnMode mode,
                            bool withBOM) {
    VFromUnicodeConverter* converter = VTextConverters::Get()->RetainFromUnicodeConverter(charSet);
    bool valid = converter->IsValid();
    converter->Release();
    if (!valid) {
        _ThrowError(VE_STREAM_NO_TEXT_CONVERTER);
        return VE_STREAM_NO_TEXT_CONVERTER;
    }
    VString lines(text);
    lines.ConvertCarriageReturns(mode);
    VMemoryBuffer<> bytes;
    bool ok = lines.ToBuffer(bytes, charSet);
    VSize markSize = 0;
    const uint8_t* mark = withBOM ? VTextConverters::GetBOMForCharSet(charSet, markSize) : nullptr;
    if (ok && mark != nullptr && markSize > 0 && bytes.GetDataSize() > 0) {
        // The mark goes in front of the text in the same buffer.
        VSize textSize = bytes.GetDataSize();
        ok = bytes._EnlargeAmortized(textSize + markSize) && bytes.SetDataSize(textSize + markSize);
        if (ok) {
            uint8_t* data = static_cast<uint8_t*>(bytes.GetDataPtr());
            memmove(data + markSize, data, textSize);
            memcpy(data, mark, markSize);
        }
    }
    // Short of memory nothing is written, and the caller hears of it.
    if (!ok) {
        _ThrowError(VE_MEMORY_FULL);
        return VE_MEMORY_FULL;
    }
    return file.SetContent(bytes.GetDataPtr(), bytes.GetDataSize());
}

}  // namespace

VError IFile::GetContentAsString(VString& outText, CharSet charSet, ECarriageReturnMode mode) const {
    StErrorContextInstaller errors(true, false);
    return LastErrorOr(errors, ReadContentAsString(*this, outText, charSet, mode));
}

VError IFile::SetContentAsString(const VString& text, CharSet charSet, ECarriageReturnMode mode, bool withBOM) const {
    StErrorContextInstaller errors(true, false);
    return LastErrorOr(errors, WriteContentAsString(*this, text, charSet, mode, withBOM));
}

VError IFile::GetContentAsJSON(VJSONValue& outValue, CharSet charSet) const {
    VString text;
    VError err = GetContentAsString(text, charSet, eCRM_NONE);
    if (err != VE_OK) return err;
    return VJSONImporter::ParseString(text, outValue, kJSONParseUnambiguousDates);
}

VError IFile::SetContentAsJSON(const VJSONValue& value, CharSet charSet, ECarriageReturnMode mode,
                               bool withBOM) const {
    VString text;
    VError err = value.Stringify(text, 1);
    if (err != VE_OK) return err;
    return SetContentAsString(text, charSet, mode, withBOM);
}

}  // namespace nuxo
