// Method paths: parsing, building, escaping of parts and the database method names.
#include "VMethodPath.h"

#include <string>
#include <vector>

using nuxo::UniChar;
using nuxo::VString;

const VString VMethodPath::kPrefix_DatabaseMethod("[databaseMethod]");
const VString VMethodPath::kPrefix_Trigger("[trigger]");
const VString VMethodPath::kPrefix_ProjectForm("[projectForm]");
const VString VMethodPath::kPrefix_TableForm("[tableForm]");
const VString VMethodPath::kPrefix_Class("[class]");
const VString VMethodPath::kSuffix_FormMethod("{formMethod}");

namespace {

constexpr const char* kDatabaseMethodNames[VMethodPath::kDatabaseMethodCount + 1] = {
    "none",
    "onStartup",
    "onServerStartup",
    "onExit",
    "onServerShutdown",
    "onServerOpenConnection",
    "onWebConnection",
    "onServerCloseConnection",
    "onWebAuthentication",
    "onBackupStartup",
    "onBackupShutdown",
    "onDrop",
    "onSqlAuthentication",
    "onWebSessionSuspend",
    "onSystemEvent",
    "onHostDatabaseEvent",
    "onRESTAuthentication",
    "onMobileAppAuthentication",
    "onMobileAppAction",
};

constexpr char16_t kHexa[] = u"0123456789ABCDEF";

bool IsEscaped(UniChar c) {
    switch (c) {
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
        case u'%':
            return true;
        default:
            return false;
    }
}

VString Decoded(const VString& part) {
    VString text(part);
    VMethodPath::DecodePartOfMethodPath(text);
    return text;
}

VString Encoded(const VString& part) {
    VString text(part);
    VMethodPath::EncodePartOfMethodPath(text);
    return text;
}

}  // namespace

void VMethodPath::Clear() {
    fKind = eMethodPath_None;
    fName.Clear();
    fTableName.Clear();
    fObjectName.Clear();
    fPathText.Clear();
}

void VMethodPath::_Set(int32_t kind, const VString& name, const VString& tableName, const VString& objectName) {
    Clear();
    fKind = kind;
    fName = name;
    fTableName = tableName;
    fObjectName = objectName;
}

void VMethodPath::InitFromPath(const VString& path) {
    Clear();
    fPathText = path;
    std::vector<VString> parts;
    path.GetSubStrings(u'/', parts, false, false);
    if (parts.empty()) return;
    const size_t count = parts.size();
    const VString& first = parts[0];
    if (first.EqualToString(kPrefix_DatabaseMethod)) {
        if (count != 2) return;
        fKind = eMethodPath_DatabaseMethod;
        fName = parts[1];
    } else if (first.EqualToString(kPrefix_Trigger)) {
        if (count != 2) return;
        fKind = eMethodPath_Trigger;
        fTableName = Decoded(parts[1]);
    } else if (first.EqualToString(kPrefix_ProjectForm)) {
        if (count != 3) return;
        fKind = eMethodPath_ProjectForm;
        fName = Decoded(parts[1]);
        if (!parts[2].EqualToString(kSuffix_FormMethod)) fObjectName = Decoded(parts[2]);
    } else if (first.EqualToString(kPrefix_TableForm)) {
        if (count != 4) return;
        fKind = eMethodPath_TableForm;
        fTableName = Decoded(parts[1]);
        fName = Decoded(parts[2]);
        if (!parts[3].EqualToString(kSuffix_FormMethod)) fObjectName = Decoded(parts[3]);
    } else if (first.EqualToString(kPrefix_Class)) {
        // Class parts are taken as written, never unescaped.
        if (count == 2) {
            fKind = eMethodPath_Class;
            fName = parts[1];
        } else if (count == 3) {
            fKind = eMethodPath_ClassFunction;
            fName = parts[1];
            fObjectName = parts[2];
        }
    } else {
        fKind = eMethodPath_ProjectMethod;
        fName = Decoded(first);
    }
}

void VMethodPath::InitFromProjectMethod(const VString& methodName) {
    _Set(eMethodPath_ProjectMethod, methodName, VString(), VString());
}

void VMethodPath::InitFromDatabaseMethod(const VString& databaseMethodName) {
    _Set(eMethodPath_DatabaseMethod, databaseMethodName, VString(), VString());
}

void VMethodPath::InitFromProjectFormMethod(const VString& formName) {
    _Set(eMethodPath_ProjectForm, formName, VString(), VString());
}

void VMethodPath::InitFromProjectFormObjectMethod(const VString& formName, const VString& objectName) {
    _Set(eMethodPath_ProjectForm, formName, VString(), objectName);
}

void VMethodPath::InitFromTriggerMethod(const VString& tableName) {
    _Set(eMethodPath_Trigger, VString(), tableName, VString());
}

void VMethodPath::InitFromTableFormMethod(const VString& tableName, const VString& formName) {
    _Set(eMethodPath_TableForm, formName, tableName, VString());
}

void VMethodPath::InitFromTableFormObjectMethod(const VString& tableName, const VString& formName,
                                                const VString& objectName) {
    _Set(eMethodPath_TableForm, formName, tableName, objectName);
}

void VMethodPath::InitFromClass(const VString& className) { _Set(eMethodPath_Class, className, VString(), VString()); }

void VMethodPath::InitFromClassMethod(const VString& className, const VString& functionName) {
    _Set(eMethodPath_ClassFunction, className, VString(), functionName);
}

void VMethodPath::GetPath(VString& outPath) const {
    outPath.Clear();
    auto formTail = [this](VString& text) {
        text.AppendUniChar(u'/');
        text.AppendString(fObjectName.IsEmpty() ? kSuffix_FormMethod : Encoded(fObjectName));
    };
    switch (fKind) {
        case eMethodPath_ProjectMethod:
            outPath = Encoded(fName);
            break;
        case eMethodPath_DatabaseMethod:
            outPath = kPrefix_DatabaseMethod;
            outPath.AppendUniChar(u'/');
            outPath.AppendString(fName);
            break;
        case eMethodPath_ProjectForm:
            outPath = kPrefix_ProjectForm;
            outPath.AppendUniChar(u'/');
            outPath.AppendString(Encoded(fName));
            formTail(outPath);
            break;
        case eMethodPath_Trigger:
            outPath = kPrefix_Trigger;
            outPath.AppendUniChar(u'/');
            outPath.AppendString(Encoded(fTableName));
            break;
        case eMethodPath_TableForm:
            outPath = kPrefix_TableForm;
            outPath.AppendUniChar(u'/');
            outPath.AppendString(Encoded(fTableName));
            outPath.AppendUniChar(u'/');
            outPath.AppendString(Encoded(fName));
            formTail(outPath);
            break;
        case eMethodPath_Class:
            outPath = kPrefix_Class;
            outPath.AppendUniChar(u'/');
            outPath.AppendString(Encoded(fName));
            break;
        case eMethodPath_ClassFunction:
            outPath = kPrefix_Class;
            outPath.AppendUniChar(u'/');
            outPath.AppendString(Encoded(fName));
            outPath.AppendUniChar(u'/');
            outPath.AppendString(Encoded(fObjectName));
            break;
        default:
            outPath = fPathText;
            break;
    }
}

void VMethodPath::EncodePartOfMethodPath(VString& ioText) {
    if (ioText.IsEmpty()) return;
    const UniChar* p = ioText.GetCPointer();
    const int32_t n = ioText.GetLength();
    std::u16string out;
    out.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const UniChar c = p[i];
        if (IsEscaped(c)) {
            out += u'%';
            out += kHexa[(c >> 4) & 15];
            out += kHexa[c & 15];
        } else {
            out += c;
        }
    }
    ioText.FromUniString(out.data(), int32_t(out.size()));
}

void VMethodPath::DecodePartOfMethodPath(VString& ioText) {
    if (ioText.IsEmpty()) return;
    const UniChar* p = ioText.GetCPointer();
    const int32_t n = ioText.GetLength();
    std::u16string out;
    out.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const UniChar c = p[i];
        if (c != u'%') {
            out += c;
        } else if (i + 2 < n) {
            // Two characters that are not both hexadecimal digits stay as written.
            auto digit = [](UniChar d) -> int {
                if (d >= u'0' && d <= u'9') return d - u'0';
                if (d >= u'A' && d <= u'F') return d - u'A' + 10;
                if (d >= u'a' && d <= u'f') return d - u'a' + 10;
                return -1;
            };
            const int high = digit(p[i + 1]);
            const int low = digit(p[i + 2]);
            if (high < 0 || low < 0) {
                out += c;
                continue;
            }
            out += UniChar(high * 16 + low);
            i += 2;
        }
        // A "%" with fewer than two characters after it is dropped.
    }
    ioText.FromUniString(out.data(), int32_t(out.size()));
}

bool VMethodPath::GetDatabaseMethodPathName(int16_t index, VString& outName) {
    if (index < 1 || index > kDatabaseMethodCount) return false;
    outName = VString(kDatabaseMethodNames[index]);
    return true;
}

bool VMethodPath::GetDatabaseMethodIndexFromPathName(const VString& name, int16_t& outIndex) {
    outIndex = 0;
    if (name.IsEmpty()) return false;
    for (int16_t i = 0; i <= kDatabaseMethodCount; ++i) {
        if (name.EqualToString(VString(kDatabaseMethodNames[i]))) {
            outIndex = i;
            break;
        }
    }
    return outIndex >= 1 && outIndex <= kDatabaseMethodCount;
}
