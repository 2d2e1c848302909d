// The interface of a file of typed, numbered resources (string lists among them).
// No concrete resource file exists on this platform: libraries and the process hand out none.
// The base only guarantees that an open file is closed before it is destroyed.
#pragma once

#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VResourceFile : public VObject, public IRefCountable {
public:
    static bool Init() { return true; }
    static void DeInit() {}

    virtual void Close() = 0;
    // 0 and the identifier when a resource of that type has that name.
    virtual VError FindResourceID(const VString& type, const VString& name, int32_t* outID) const = 0;
    // The index-th (from 1) string of a string list; false when there is none.
    virtual bool GetIndexedString(VString& outText, int32_t listID, int32_t index) const = 0;
    // Empties the array, then appends the strings of the list from index 1 on.
    virtual bool GetStringList(int32_t listID, std::vector<VString>& outStrings) const;
    // The list of type 'STR#' with that name; false when there is none.
    virtual bool GetStringList(const VString& name, std::vector<VString>& outStrings) const;
    virtual void Flush() {}
    virtual bool IsOpen() const = 0;

    void DoOnRefCountZero() override;

    // Pascal strings have no use on this platform: the text is left as it is.
    static void MakeString(VString& outText, const uint8_t* pascalString);
};

}  // namespace nuxo
