// File errors: the error of a file or folder operation names the object by its path, so that a
// message or a log line says which file failed; and the text codec that makes any text a file name.
// Wrapping rule: a native code ('POSX' ...) from the file layer is pushed first as a plain error,
// then a file error with the operation's own 'nuxo' code, which is returned; a code that is already
// the library's passes unchanged and nothing is pushed.
#pragma once

#include <initializer_list>
#include <vector>

#include "nuxo/FileTypes.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class IFileSystemObject;

class VFileError : public VObject {
public:
    // A parameter the operation adds to the error ("access", "options", "destination", ...).
    struct Param {
        const char* fName;
        VString fText;      // used when fIsNumber is false
        int64_t fNumber = 0;
        bool fIsNumber = false;
        Param(const char* name, const VString& text) : fName(name), fText(text) {}
        Param(const char* name, int64_t number) : fName(name), fNumber(number), fIsNumber(true) {}
    };

    VFileError(const VFilePath& path, VError code);
    VFileError(const IFileSystemObject& object, VError code);
    ~VFileError() override;

    VError GetCode() const { return fCode; }
    const VFilePath& GetPath() const { return fPath; }
    // "name", "path", then the operation's own parameters, in the order they were added.
    const std::vector<Param>& GetParams() const { return fParams; }
    void AddParam(const Param& param) { fParams.push_back(param); }
    void GetErrorDescription(VString& outText) const;

    // Pushes the native code (when not 0) as a plain error, then this error; returns its code.
    VError Push(VError nativeCode) const;

    // The wrapping rule for one operation: result 0 gives 0; a native result pushes a file error
    // with defaultCode for the path and returns defaultCode; any other result is returned as is.
    static VError Wrap(VError result, const VFilePath& path, VError defaultCode,
                       std::initializer_list<Param> params = {});
    // A failure found by the operation itself: pushes the file error with nativeCode attached.
    static VError Throw(const VFilePath& path, VError code, VError nativeCode, std::initializer_list<Param> params = {});

private:
    VError fCode;
    VFilePath fPath;
    std::vector<Param> fParams;
};

// Makes any text a valid file name: control characters and "%*/:<>?\| become %XX.
VString EncodeReservedFileCharacters(const VString& text);
// The inverse: each '%' followed by two characters becomes the character they give in hexadecimal.
VString DecodeReservedFileCharacters(const VString& text);

}  // namespace nuxo
