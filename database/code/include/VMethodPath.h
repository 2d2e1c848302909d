// The text by which the language, the design tools and the code descriptors name one unit of code:
// a project method, a database method, a form or form object method, a trigger, a class or a class
// function. A path is held parsed (kind and unescaped parts), built back into text, and parsed from
// text; parts escape the characters a part may not hold as "%" and two hexadecimal digits.
#pragma once

#include <cstdint>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"

// The kinds are single bits: method searches filter kinds with a mask of them.
enum EMethodPathKind : int32_t {
    eMethodPath_None = 0,
    eMethodPath_ProjectMethod = 1,
    eMethodPath_DatabaseMethod = 2,
    eMethodPath_ProjectForm = 4,
    eMethodPath_Trigger = 8,
    eMethodPath_TableForm = 16,
    eMethodPath_Class = 32,
    eMethodPath_ClassFunction = 64,
};

class VMethodPath : public nuxo::VObject {
public:
    static const nuxo::VString kPrefix_DatabaseMethod;  // "[databaseMethod]"
    static const nuxo::VString kPrefix_Trigger;         // "[trigger]"
    static const nuxo::VString kPrefix_ProjectForm;     // "[projectForm]"
    static const nuxo::VString kPrefix_TableForm;       // "[tableForm]"
    static const nuxo::VString kPrefix_Class;           // "[class]"
    static const nuxo::VString kSuffix_FormMethod;      // "{formMethod}"
    // Database method indexes 1 to 18 name database methods; 0 ("none") names none.
    static constexpr int16_t kDatabaseMethodCount = 18;

    VMethodPath() = default;
    explicit VMethodPath(const nuxo::VString& path) { InitFromPath(path); }
    VMethodPath(const VMethodPath& other) = default;
    VMethodPath& operator=(const VMethodPath& other) = default;
    ~VMethodPath() override = default;

    void Clear();
    void InitFromPath(const nuxo::VString& path);

    // Each clears everything (the path text too), then sets the kind and the parts as given.
    void InitFromProjectMethod(const nuxo::VString& methodName);
    void InitFromDatabaseMethod(const nuxo::VString& databaseMethodName);
    void InitFromProjectFormMethod(const nuxo::VString& formName);
    void InitFromProjectFormObjectMethod(const nuxo::VString& formName, const nuxo::VString& objectName);
    void InitFromTriggerMethod(const nuxo::VString& tableName);
    void InitFromTableFormMethod(const nuxo::VString& tableName, const nuxo::VString& formName);
    void InitFromTableFormObjectMethod(const nuxo::VString& tableName, const nuxo::VString& formName,
                                       const nuxo::VString& objectName);
    void InitFromClass(const nuxo::VString& className);
    void InitFromClassMethod(const nuxo::VString& className, const nuxo::VString& functionName);

    void GetPath(nuxo::VString& outPath) const;

    int32_t GetKind() const { return fKind; }
    const nuxo::VString& GetName() const { return fName; }
    const nuxo::VString& GetTableName() const { return fTableName; }
    const nuxo::VString& GetObjectName() const { return fObjectName; }
    const nuxo::VString& GetPathText() const { return fPathText; }

    static void EncodePartOfMethodPath(nuxo::VString& ioText);
    static void DecodePartOfMethodPath(nuxo::VString& ioText);
    // 1 to 18: true and the name; otherwise false, the name unchanged.
    static bool GetDatabaseMethodPathName(int16_t index, nuxo::VString& outName);
    // The index of the first name equal to the given one (without diacritical distinction), 0 when
    // none; true only for 1 to 18.
    static bool GetDatabaseMethodIndexFromPathName(const nuxo::VString& name, int16_t& outIndex);

private:
    void _Set(int32_t kind, const nuxo::VString& name, const nuxo::VString& tableName,
              const nuxo::VString& objectName);

    int32_t fKind = eMethodPath_None;
    nuxo::VString fName;
    nuxo::VString fTableName;
    nuxo::VString fObjectName;
    nuxo::VString fPathText;
};
