// The argument routines. A value of exactly the kind asked for is read straight from its slot; any
// other form goes through a data source made for the one read or write and released at once.
#include "CommandArguments.h"

#include "CVConversions.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VDataSource_value.h"
#include "VZqPointer.h"
#include "calcblock.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"

namespace {

const uint8_t* Item(const runtimezqLink* link, int32_t index) {
    if (link == nullptr || link->args == nullptr || index < 1 || index > link->argCount) return nullptr;
    return static_cast<const uint8_t*>(link->args[index - 1]);
}

// The value of a plain value slot (flag 0, or 3 from compiled code), else null.
const champvar* PlainValue(const runtimezqLink* link, int32_t index) {
    const uint8_t* item = Item(link, index);
    if (item == nullptr || (item[1] != kSlotValue && item[1] != kSlotCompiledValue)) return nullptr;
    return reinterpret_cast<const champvar*>(item);
}

// One data source for one read or write.
class StArgumentSource {
public:
    StArgumentSource(runtimezqLink* link, int32_t index, bool allowValues)
        : fSource(CreateDataSource(link, index, allowValues)) {}
    ~StArgumentSource() {
        if (fSource != nullptr) fSource->Release();
    }
    StArgumentSource(const StArgumentSource&) = delete;
    StArgumentSource& operator=(const StArgumentSource&) = delete;
    VDataSource* operator->() const { return fSource; }
    explicit operator bool() const { return fSource != nullptr; }

private:
    VDataSource* fSource;
};

calcblock* Block(const runtimezqLink* link) { return link != nullptr ? link->block : nullptr; }

// Writes through a writable source of the argument: 45 when there is none.
template <class Write>
void WriteArgument(runtimezqLink* link, int32_t index, uint8_t kind, Write write) {
    StArgumentSource source(link, index, false);
    if (!source) {
        zsyntax(45, link);
        return;
    }
    ReportDataSourceError(Block(link), write(*source.operator->()), kind);
}

// Writes the result through a value source over it: an undefined (or any-kind) result takes the
// written kind, any other converts the value to its own.
template <class Write>
void WriteResult(runtimezqLink* link, uint8_t kind, Write write) {
    if (link == nullptr || link->result == nullptr) return;
    VDataSource_value source(kDataSourceAdapt, link->result, false);
    ReportDataSourceError(Block(link), write(source), kind);
}

}  // namespace

// ---- required arguments

int32_t GetLongParam(runtimezqLink* link, int32_t index) {
    if (Item(link, index) == nullptr) return 0;
    if (const champvar* value = PlainValue(link, index)) {
        int32_t result = 0;
        if (CVToLong(value, &result, false)) return result;
        zsyntax(7, link);
        return 0;
    }
    StArgumentSource source(link, index, true);
    if (!source) return 0;
    int32_t result = 0;
    if (!ReportDataSourceError(Block(link), source->GetLong(&result), typkind_longint)) return 0;
    return result;
}

int16_t GetShortParam(runtimezqLink* link, int32_t index) {
    int32_t result = GetLongParam(link, index);
    if (result < -32768 || result > 32767) {
        zsyntax(53, link);
        return 0;
    }
    return int16_t(result);
}

double GetRealParam(runtimezqLink* link, int32_t index) {
    const champvar* value = PlainValue(link, index);
    if (value != nullptr && value->kind == typkind_real) return value->u.real;
    StArgumentSource source(link, index, true);
    if (!source) return 0;
    double result = 0;
    if (!ReportDataSourceError(Block(link), source->GetReal(&result), typkind_real)) return 0;
    return result;
}

bool GetBoolParam(runtimezqLink* link, int32_t index) {
    if (Item(link, index) == nullptr) return false;
    if (IsNumericalKind(GetParamKind(link, index))) return GetLongParam(link, index) != 0;
    const champvar* value = PlainValue(link, index);
    if (value != nullptr && value->kind == typkind_bool) return value->u.boolean != 0;
    StArgumentSource source(link, index, true);
    if (!source) return false;
    bool result = false;
    if (!ReportDataSourceError(Block(link), source->GetBool(&result), typkind_bool)) return false;
    return result;
}

void GetDateParam(runtimezqLink* link, int32_t index, datum* outDate) {
    *outDate = datum{0, 0, 0};
    const champvar* value = PlainValue(link, index);
    if (value != nullptr && value->kind == typkind_date) {
        *outDate = value->u.date;
        return;
    }
    StArgumentSource source(link, index, true);
    if (source) ReportDataSourceError(Block(link), source->GetDate(outDate), typkind_date);
}

int32_t GetTimeParam(runtimezqLink* link, int32_t index) {
    const champvar* value = PlainValue(link, index);
    if (value != nullptr && value->kind == typkind_hour) return value->u.hour;
    StArgumentSource source(link, index, true);
    if (!source) return 0;
    int32_t result = 0;
    if (!ReportDataSourceError(Block(link), source->GetTime(&result), typkind_hour)) return 0;
    return result;
}

bool GetStringParam(runtimezqLink* link, int32_t index, nuxo::VString& outText) {
    if (Item(link, index) == nullptr) return false;
    if (const champvar* value = PlainValue(link, index)) {
        nuxo::VString text;
        if (!CVToString(value, text)) {
            zsyntax(8, link);
            return false;
        }
        outText = text;
        return true;
    }
    StArgumentSource source(link, index, true);
    if (!source) return false;
    nuxo::VString text;
    if (!ReportDataSourceError(Block(link), source->GetString(text), typkind_legacyText)) return false;
    outText = text;
    return true;
}

void GetPointerParam(runtimezqLink* link, int32_t index, nuxo::VRefPtr<VZqPointer>& outPointer) {
    outPointer = nullptr;
    StArgumentSource source(link, index, true);
    if (source) ReportDataSourceError(Block(link), source->GetPointer(outPointer), typkind_legacyPointer);
}

namespace {

template <class T, uint8_t Kind>
T* RetainContainerParam(runtimezqLink* link, int32_t index, bool optional,
                        int32_t (VDataSource::*retain)(T**) const) {
    if (const champvar* value = PlainValue(link, index)) {
        if (value->kind == Kind) {
            T* container = nullptr;
            if constexpr (Kind == typkind_object)
                container = value->u.object;
            else
                container = value->u.collection;
            if (container != nullptr) container->Retain();
            return container;
        }
    } else if (StArgumentSource source(link, index, true); source) {
        T* container = nullptr;
        int32_t result = ((*source.operator->()).*retain)(&container);
        if (result != 0 && !optional) ReportDataSourceError(Block(link), result, Kind);
        return container;
    }
    if (!optional) zsyntax(54, link);
    return nullptr;
}

}  // namespace

nuxo::VJSONObject* RetainJSONObjectParam(runtimezqLink* link, int32_t index, bool optional) {
    return RetainContainerParam<nuxo::VJSONObject, typkind_object>(link, index, optional,
                                                                   &VDataSource::RetainJSONObject);
}

nuxo::VJSONArray* RetainJSONArrayParam(runtimezqLink* link, int32_t index, bool optional) {
    return RetainContainerParam<nuxo::VJSONArray, typkind_collection>(link, index, optional,
                                                                      &VDataSource::RetainJSONArray);
}

// ---- optional arguments

bool GetLongOptParam(runtimezqLink* link, int32_t index, int32_t* outValue) {
    if (Item(link, index) == nullptr) return false;
    int32_t result = 0;
    if (const champvar* value = PlainValue(link, index)) {
        if (!CVToLong(value, &result, false)) return false;
    } else {
        StArgumentSource source(link, index, true);
        if (!source || source->GetLong(&result) != 0) return false;
    }
    *outValue = result;
    return true;
}

bool GetShortOptParam(runtimezqLink* link, int32_t index, int16_t* outValue) {
    if (!IsNumericalKind(GetParamKind(link, index))) return false;
    int32_t result = GetLongParam(link, index);
    if (result < -32768 || result > 32767) {
        zsyntax(53, link);
        result = 0;
    }
    *outValue = int16_t(result);
    return true;
}

bool GetRealOptParam(runtimezqLink* link, int32_t index, double* outValue) {
    if (!IsNumericalKind(GetParamKind(link, index))) return false;
    const champvar* value = PlainValue(link, index);
    if (value != nullptr && value->kind == typkind_real) {
        *outValue = value->u.real;
        return true;
    }
    double result = 0;
    StArgumentSource source(link, index, true);
    if (source && !ReportDataSourceError(Block(link), source->GetReal(&result), typkind_real)) result = 0;
    *outValue = result;
    return true;
}

bool GetBoolOptParam(runtimezqLink* link, int32_t index, bool* outValue) {
    uint8_t kind = GetParamKind(link, index);
    if (kind != typkind_bool && !IsNumericalKind(kind)) return false;
    *outValue = GetBoolParam(link, index);
    return true;
}

bool GetStringOptParam(runtimezqLink* link, int32_t index, nuxo::VString& outText) {
    if (!IsAlphaKind(GetParamKind(link, index))) return false;
    return GetStringParam(link, index, outText);
}

// ---- output arguments

void SetLongParam(runtimezqLink* link, int32_t index, int32_t value) {
    WriteArgument(link, index, typkind_longint, [&](VDataSource& s) { return s.SetLong(value); });
}

void SetBoolParam(runtimezqLink* link, int32_t index, bool value) {
    WriteArgument(link, index, typkind_bool, [&](VDataSource& s) { return s.SetBool(value); });
}

void SetTimeParam(runtimezqLink* link, int32_t index, int32_t seconds) {
    WriteArgument(link, index, typkind_hour, [&](VDataSource& s) { return s.SetTime(seconds); });
}

void SetDateParam(runtimezqLink* link, int32_t index, const datum& date) {
    WriteArgument(link, index, typkind_date, [&](VDataSource& s) { return s.SetDate(date); });
}

void SetRealParam(runtimezqLink* link, int32_t index, double value) {
    WriteArgument(link, index, typkind_real, [&](VDataSource& s) { return s.SetReal(value); });
}

void SetStringParam(runtimezqLink* link, int32_t index, const nuxo::VString& text) {
    WriteArgument(link, index, typkind_legacyText, [&](VDataSource& s) { return s.SetString(text); });
}

void SetPointerParam(runtimezqLink* link, int32_t index, VZqPointer* pointer) {
    WriteArgument(link, index, typkind_legacyPointer, [&](VDataSource& s) { return s.SetPointer(pointer); });
}

void SetJSONArrayParam(runtimezqLink* link, int32_t index, nuxo::VJSONArray* array) {
    WriteArgument(link, index, typkind_collection, [&](VDataSource& s) { return s.SetJSONArray(array); });
}

// ---- results

void returnLong(runtimezqLink* link, int32_t value) {
    if (link == nullptr || link->result == nullptr) return;
    champvar* result = link->result;
    if (result->kind == typkind_undefined || result->kind == typkind_longint) {
        result->kind = typkind_longint;
        result->u.longint = value;
        return;
    }
    WriteResult(link, typkind_longint, [&](VDataSource& s) { return s.SetLong(value); });
}

void returnReal(runtimezqLink* link, double value) {
    if (link == nullptr || link->result == nullptr) return;
    champvar* result = link->result;
    if (result->kind == typkind_undefined || result->kind == typkind_real) {
        result->kind = typkind_real;
        result->u.real = value;
        return;
    }
    WriteResult(link, typkind_real, [&](VDataSource& s) { return s.SetReal(value); });
}

void returnBool(runtimezqLink* link, bool value) {
    WriteResult(link, typkind_bool, [&](VDataSource& s) { return s.SetBool(value); });
}

void returnDate(runtimezqLink* link, const datum& date) {
    WriteResult(link, typkind_date, [&](VDataSource& s) { return s.SetDate(date); });
}

void returnTime(runtimezqLink* link, int32_t seconds) {
    WriteResult(link, typkind_hour, [&](VDataSource& s) { return s.SetTime(seconds); });
}

void returnString(runtimezqLink* link, const nuxo::VString& text) {
    if (link == nullptr || link->result == nullptr) return;
    champvar* result = link->result;
    if (result->kind == typkind_undefined) {
        VStringToCV(text, result);
        return;
    }
    if (result->kind == typkind_text) {
        champvar shared;
        VStringToCV(text, &shared);
        if (shared.u.unitext.buffer != nullptr && shared.u.unitext.buffer == result->u.unitext.buffer) {
            ReleaseInlineStringBuffer(shared.u.unitext);
            return;
        }
        ReleaseInlineStringBuffer(result->u.unitext);
        result->u.unitext = shared.u.unitext;
        return;
    }
    WriteResult(link, typkind_legacyText, [&](VDataSource& s) { return s.SetString(text); });
}

void returnString(runtimezqLink* link, const UniChar* units, int32_t count) {
    nuxo::VString text;
    if (units != nullptr && count > 0) text.FromBlock(units, nuxo::VSize(count) * sizeof(UniChar), nuxo::VTC_UTF_16);
    returnString(link, text);
}

void returnPointer(runtimezqLink* link, VZqPointer* pointer) {
    WriteResult(link, typkind_legacyPointer, [&](VDataSource& s) { return s.SetPointer(pointer); });
}

void returnTablePointer(runtimezqLink* link, int16_t table) {
    VZqPointer* pointer = VZqPointer::CreateFieldPointer(table, 0);
    returnPointer(link, pointer);
    if (pointer != nullptr) pointer->Release();
}

void returnFieldPointer(runtimezqLink* link, int16_t table, int16_t field) {
    VZqPointer* pointer = VZqPointer::CreateFieldPointer(table, field);
    returnPointer(link, pointer);
    if (pointer != nullptr) pointer->Release();
}

void returnJSONObject(runtimezqLink* link, nuxo::VJSONObject* object) {
    WriteResult(link, typkind_object, [&](VDataSource& s) { return s.SetJSONObject(object); });
}

void returnJSONArray(runtimezqLink* link, nuxo::VJSONArray* array) {
    WriteResult(link, typkind_collection, [&](VDataSource& s) { return s.SetJSONArray(array); });
}

// ---- system variables

void SetOKVariable(runtimezqLink* link, bool ok) {
    if (link != nullptr && link->block != nullptr && link->block->context != nullptr)
        link->block->context->SetOKVariable(ok);
}

void SetDocumentVariable(runtimezqLink* link, const nuxo::VString& text) {
    if (link != nullptr && link->block != nullptr && link->block->context != nullptr)
        link->block->context->SetDocumentVariable(text);
}
