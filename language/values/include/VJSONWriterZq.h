// The JSON writer and cloner of the language: the base ones, holding the process's language
// context (not retained) for the objects that stringify or clone themselves. Short-lived: made on
// the stack for one stringify or one copy.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "nuxo/VJSONCloner.h"
#include "nuxo/VJSONWriter.h"

class VDBLanguageContext;

class VJSONWriterZq : public nuxo::VJSONWriter {
public:
    VJSONWriterZq(VDBLanguageContext* context, uint32_t options);
    ~VJSONWriterZq() override;

    VDBLanguageContext* GetLanguageContext() const { return fContext; }

    // Writes the value as JSON text into outText. Kinds without a text form (undefined, pictures
    // and picture arrays, blobs, 2D and long8 arrays) push and return the base error 3; a text
    // that cannot be read gives 100, a join that cannot be made 107.
    nuxo::VError StringifyCV(const champvar* value, nuxo::VString& outText);

private:
    // A scalar or an object-like value (not an array).
    nuxo::VError _StringifyScalar(const champvar* value, nuxo::VString& outText);
    nuxo::VError _StringifyArray(const champvar* value, nuxo::VString& outText);
    // Dates at local midnight when the context's date mode is 1, else at UTC midnight.
    bool _LocalDates() const;
    bool _TimesInMilliseconds() const;

    VDBLanguageContext* fContext;
};

class VJSONClonerZq : public nuxo::VJSONCloner {
public:
    // With resolvePointers a pointer object met during the clone is replaced by the JSON value of
    // what it designates; otherwise it is cloned as a pointer.
    VJSONClonerZq(VDBLanguageContext* context, bool resolvePointers);
    ~VJSONClonerZq() override;

    VDBLanguageContext* GetLanguageContext() const { return fContext; }
    bool GetResolvePointers() const { return fResolvePointers; }

private:
    VDBLanguageContext* fContext;
    bool fResolvePointers;
};
