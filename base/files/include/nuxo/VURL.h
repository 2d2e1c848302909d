// A URL as text with the positions of its six parts, and the conversions of path text between the
// POSIX, native and Windows styles that paths and URLs share.
// When a URL is set from encoded text, its parts are held decoded and the given text is kept for
// GetAbsoluteURL; any change of a part drops it, and the encoded form is then rebuilt from the parts.
// Decoding keeps a malformed escape ("%zz") as it stands: callers that confine a path check it
// after converting it to a file path, never on the URL text.
#pragma once

#include "nuxo/FileTypes.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VFilePath;
class VFolder;

enum EURLPathStyle : int32_t {
    eURL_POSIX_STYLE = 0,  // '/' separators
    eURL_HFS_STYLE = 1,    // the native ':' form
    eURL_WIN_STYLE = 2,    // '\' separators
};

enum EURLParts : int32_t {
    e_Scheme = 0,
    e_NetLoc = 1,
    e_Path = 2,
    e_Params = 3,
    e_Query = 4,
    e_Fragment = 5,
    e_PartCount = 6,
};

struct URLPart {
    VIndex fStart = 0;   // 1-based position in the URL text, 0 when the part is absent
    VIndex fLength = 0;
};

class VURL : public VObject {
public:
    VURL() = default;
    VURL(const VURL& other) = default;
    VURL& operator=(const VURL& other) = default;
    VURL(const VString& text, bool encoded);
    VURL(const VString& pathText, EURLPathStyle style, const VString& base);
    VURL(const VFolder& folder, const VString& relativePath, EURLPathStyle style);
    explicit VURL(const VFilePath& path);
    ~VURL() override;

    // Setting.
    void FromURL(const VURL& other);
    void FromString(const VString& text, bool encoded);
    void FromString(const VString& text, const VString& base, bool encoded);
    void FromFilePath(const VFilePath& path);
    void FromFilePath(const VString& pathText, EURLPathStyle style, const VString& base);
    void FromRelativePath(const VFolder& folder, const VString& relativePath, EURLPathStyle style);
    void Clear();
    bool IsValid() const { return fIsValid; }

    // The whole URL.
    void GetAbsoluteURL(VString& outText, bool encoded) const;
    void GetRelativeURL(VString& outText, bool encoded) const;

    // One part (empty when absent).
    void GetScheme(VString& outText) const;
    void GetNetworkLocation(VString& outText, bool encoded) const;
    void GetPath(VString& outText, EURLPathStyle style, bool encoded) const;
    void GetRelativePath(VString& outText, EURLPathStyle style, bool encoded) const;
    void GetParameters(VString& outText, bool encoded) const;
    void GetQuery(VString& outText, bool encoded) const;
    void GetFragment(VString& outText, bool encoded) const;
    void GetResourceSpecifier(VString& outText, bool encoded) const;
    void GetLastPathComponent(VString& outText, bool encoded) const;
    void GetHostName(VString& outText, bool encoded) const;
    void GetUserName(VString& outText, bool encoded) const;
    void GetPassword(VString& outText, bool encoded) const;
    void GetPortNumber(VString& outText, bool encoded) const;
    // The port as a number: 0 when there is none, -1 when it is not a port.
    int32_t GetPortNumber() const;
    bool IsRoot() const;
    bool GetFilePath(VFilePath& outPath) const;

    // Changing parts (each parses the URL again).
    void SetScheme(const VString& text);
    void SetNetWorkLocation(const VString& text, bool encoded);
    void SetRelativePath(const VString& text, EURLPathStyle style, bool encoded);
    void SetParameters(const VString& text, bool encoded);
    void SetQuery(const VString& text, bool encoded);
    void SetFragment(const VString& text, bool encoded);
    bool ToParent();
    VURL* RetainParent() const;  // a new URL (deleted by the caller), or null at a root
    bool ToSubFolder(const VString& name);

    // Encoding.
    static void Encode(VString& ioText, bool first = false, bool decompose = false, bool pathSet = true);
    static void Decode(VString& ioText);
    static bool _ContainsOnlySafeCharacters(const VString& text);
    static void ParseNetLocation(const VString& netLocation, VString* outUser, VString* outPassword,
                                 VString* outHost, VString* outPort);

    // Path-style conversions, in place.
    static void Convert(VString& ioText, EURLPathStyle from, EURLPathStyle to, bool relative);
    static void HFS_to_POSIX(VString& ioText, bool relative);
    static void POSIX_to_HFS(VString& ioText);
    static void WIN_to_POSIX(VString& ioText);
    static void POSIX_to_WIN(VString& ioText);

    // Internals exposed to tests and to the owners of URL text.
    bool _Parse(bool pathOnly);
    void _GetAbsoluteURL(VString& outText) const { outText.FromString(fURL); }
    void _GetRelativePath(VString& outText) const { _GetPart(outText, e_Path); }
    void _GetPart(VString& outText, EURLParts part) const;
    void _RemoveLastPathComponent();

private:
    static bool _BuildURLArray(const VString& text, bool pathOnly, URLPart* parts);
    void _DecodeParts();
    void _SetPart(const VString& text, EURLParts part);

    URLPart fParts[e_PartCount];
    VString fURL;
    VString fEncodedURL;
    bool fIsValid = false;
};

}  // namespace nuxo
