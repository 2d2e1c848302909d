// File errors: the error of a file or folder operation names the object by its path, so that a
// message or a log line says which file failed; and the text codec that makes any text a file name.
// Wrapping rule: a native code ('POSX' ...) from the file layer is pushed first as a plain error,
// then a file error with the operation's own 'nuxo' code, which is returned; a code that is already
// the library's passes unchanged and nothing is pushed.
#pragma once

#include <initializer_list>

#include "nuxo/FileTypes.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VString.h"

namespace nuxo {

class IFileSystemObject;

// The parameters "name" (the last name of the path) and "path" (the full native path) are in the
// error's parameter bag from construction on; operations add their own after them.
class VFileError : public VErrorBase {
public:
    // A parameter an operation adds to the error ("access", "options", "destination", ...).
    using Param = VErrorBase::Param;

    VFileError(const VFilePath& path, VError code);
    // A file or a folder, named by its virtual GetPath.
    VFileError(const IFileSystemObject& object, VError code);
    ~VFileError() override;

    const VFilePath& GetPath() const { return fPath; }
    void GetErrorDescription(VString& outText) const override;

    // The wrapping rule for one operation: result 0 gives 0; a native result pushes a plain error
    // with it, then a file error for the path with the code EncodedNativeErrorToVError gives for
    // it and defaultCode, which is returned; any other result is returned as is, nothing pushed.
    static VError Wrap(VError result, const VFilePath& path, VError defaultCode,
                       std::initializer_list<Param> params = {});
    // A failure found by the operation itself: pushes the file error, after a plain error with
    // nativeCode when that is not 0; returns code.
    static VError Throw(const VFilePath& path, VError code, VError nativeCode, std::initializer_list<Param> params = {});

private:
    static VError _Push(const VFilePath& path, VError code, VError nativeCode, std::initializer_list<Param> params);

    VFilePath fPath;
};

// Makes any text a valid file name: control characters and "%*/:<>?\| become %XX.
VString EncodeReservedFileCharacters(const VString& text);
// The inverse: each '%' followed by two characters becomes the character they give in hexadecimal.
VString DecodeReservedFileCharacters(const VString& text);

}  // namespace nuxo
