// The argument routines. A value of exactly the kind asked for is read straight from its slot; any
// other form goes through a data source made for the one read or write and released at once.
#include "CommandArguments.h"

#include <cstring>

#include "CVConversions.h"
#include "LanguageDatabase.h"
#include "LanguageErrors.h"
#include "VDBLanguageContext.h"
#include "VDataSource_value.h"
#include "VUniToMacConverter.h"
#include "VZqPointer.h"
#include "ValuesJSON.h"
#include "ZqArrays.h"
#include "calcblock.h"
#include "nuxo/VFile.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VPicture.h"
#include "vzqtokens.h"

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
void WriteResult(runtimezqLink* link, uint8_t kind, Write write, uint32_t options = kDataSourceAdapt) {
    if (link == nullptr || link->result == nullptr) return;
    VDataSource_value source(options, link->result, false);
    ReportDataSourceError(Block(link), write(source), kind);
}

VDBLanguageContext* Context(const runtimezqLink* link) {
    return link != nullptr && link->block != nullptr ? link->block->context : nullptr;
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

bool GetMacPStringParam(runtimezqLink* link, int32_t index, uint8_t* outString, int32_t maxLength) {
    outString[0] = 0;
    const int32_t room = (maxLength < 0 ? 0 : maxLength > 255 ? 255 : maxLength) + 1;
    if (Item(link, index) == nullptr) return false;
    if (const champvar* value = PlainValue(link, index)) {
        if (CVToMacPString(value, outString, room, true)) return true;
        outString[0] = 0;
        zsyntax(8, link);
        return false;
    }
    StArgumentSource source(link, index, true);
    if (!source) return false;
    if (!ReportDataSourceError(Block(link), source->GetMacPString(outString, size_t(room)), typkind_legacyText)) {
        outString[0] = 0;
        return false;
    }
    _truncate(outString, outString[0]);
    return true;
}

Handle GetTextParam(runtimezqLink* link, int32_t index) {
    if (Item(link, index) == nullptr) return nullptr;
    Handle handle = nullptr;
    if (const champvar* value = PlainValue(link, index)) {
        if (CVToMacTextHandle(value, &handle)) return handle;
        zsyntax(8, link);
        return nullptr;
    }
    StArgumentSource source(link, index, true);
    if (!source) return nullptr;
    if (!ReportDataSourceError(Block(link), source->GetMacTextHandle(&handle), typkind_legacyText)) {
        effhandle(&handle);
        return nullptr;
    }
    return handle;
}

bool GetBlobParam(runtimezqLink* link, int32_t index, nuxo::VMemoryBuffer<>& outBuffer) {
    StArgumentSource source(link, index, true);
    if (!source) return false;
    return ReportDataSourceError(Block(link), source->GetBlob(outBuffer), typkind_blob);
}

bool GetVPictureParam(runtimezqLink* link, int32_t index, nuxo::VPicture& outPicture) {
    const champvar* value = PlainValue(link, index);
    if (value != nullptr && value->kind == typkind_picture) {
        outPicture.FromVPicture_Retain(value->u.picture);
        return true;
    }
    StArgumentSource source(link, index, true);
    if (source && ReportDataSourceError(Block(link), source->GetVPicture(outPicture), typkind_picture)) return true;
    outPicture.FromVPicture_Retain(nullptr);
    return false;
}

void GetParamJSONValue(runtimezqLink* link, int32_t index, nuxo::VJSONValue& outJSON) {
    if (Item(link, index) == nullptr) return;
    if (const champvar* value = PlainValue(link, index)) {
        VDBLanguageContext* context = Context(link);
        nuxo::VJSONValue json;
        int32_t result = CVToVJSONValue(value, json, context != nullptr ? context->DefaultCVToJSONOptions() : 3);
        if (ReportDataSourceError(Block(link), result, typkind_variant)) outJSON = json;
        return;
    }
    StArgumentSource source(link, index, true);
    if (!source) return;
    nuxo::VJSONValue json;
    if (ReportDataSourceError(Block(link), source->GetJSONValue(json), typkind_variant)) outJSON = json;
}

ILanguageMethod* RetainMethodInfoParam(runtimezqLink* link, int32_t index, bool optional) {
    nuxo::VString name;
    ILanguageMethod* method = nullptr;
    if (IsAlphaKind(GetParamKind(link, index)) && GetStringParam(link, index, name)) {
        VDBLanguageContext* context = Context(link);
        ILanguageDatabase* database = context != nullptr ? context->GetDatabase() : nullptr;
        if (database == nullptr) database = gLanguageDatabase;
        if (database != nullptr && !name.IsEmpty()) method = database->RetainRunnableMethodInfo(name);
    }
    if (method == nullptr && !optional) zsyntax(-10728, link);
    return method;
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

bool SetBlobParam(runtimezqLink* link, int32_t index, Handle handle) {
    StArgumentSource source(link, index, false);
    if (!source) {
        effhandle(&handle);
        zsyntax(45, link);
        return false;
    }
    return ReportDataSourceError(Block(link), source->SetBlob(handle), typkind_blob);
}

bool SetBlobParam(runtimezqLink* link, int32_t index, const void* bytes, size_t length) {
    bool written = false;
    WriteArgument(link, index, typkind_blob, [&](VDataSource& s) {
        int32_t result = s.SetBlobData(bytes, length);
        written = result == 0;
        return result;
    });
    return written;
}

bool SetVPictureParam(runtimezqLink* link, int32_t index, const nuxo::VPicture& picture) {
    bool written = false;
    WriteArgument(link, index, typkind_picture, [&](VDataSource& s) {
        int32_t result = s.SetVPicture(picture);
        written = result == 0;
        return result;
    });
    return written;
}

bool SetParam_ArrayLong(runtimezqLink* link, int32_t index, const int32_t* values, int32_t count) {
    constexpr int16_t kArrayMessage = 62;
    StArgumentSource source(link, index, false);
    if (!source) {
        zsyntax(45, link);
        return false;
    }
    if (count < 0) count = 0;
    // The array keeps a kind that holds longints; an undefined variable becomes a longint array.
    champvar current;
    uint8_t kind = typkind_arrayLongint;
    if (source->GetValue(&current) == 0 && current.kind != typkind_undefined && current.kind != typkind_variant) {
        kind = current.kind;
        if (kind != typkind_arrayLongint && kind != typkind_arrayReal && kind != typkind_arrayInteger) {
            ReportDataSourceError(Block(link), kDataSourceKindMismatch, typkind_arrayLongint, kArrayMessage);
            return false;
        }
    }
    champvar array;
    array.kind = typkind_undefined;
    array.flags = 0;
    int32_t result = NewArray(&array, kind, 0, count);
    for (int32_t i = 0; result == 0 && i < count; ++i) {
        champvar element;
        element.kind = typkind_longint;
        element.flags = 0;
        element.u.longint = values[i];
        result = SetArrayCVElem(&array, i + 1, -1, &element, kSetElemAdapt);
    }
    if (result == 0) result = source->SetValue(array, source->GetOptions() | kDataSourceGive);
    else effcv(&array);
    return ReportDataSourceError(Block(link), result, typkind_arrayLongint, kArrayMessage);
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

void returnMacPString(runtimezqLink* link, const uint8_t* string) {
    if (link == nullptr || link->result == nullptr) return;
    static const uint8_t kEmpty[1] = {0};
    if (string == nullptr) string = kEmpty;
    champvar* result = link->result;
    if (result->kind == typkind_undefined) {
        VDBLanguageContext* context = Context(link);
        if (context == nullptr || context->IsUnicode()) {
            nuxo::VString text;
            MacStringToVString(string + 1, string[0], text);
            returnString(link, text);
            return;
        }
        result->kind = typkind_string;
        result->u.string.width = 255;
        std::memcpy(result->u.string.text, string, size_t(string[0]) + 1);
        return;
    }
    if (result->kind == typkind_string) {
        const int16_t width = result->u.string.width;
        if (width < 0) return;
        const int32_t kept = string[0] <= width ? string[0] : width;
        result->u.string.text[0] = uint8_t(kept);
        if (kept > 0) std::memcpy(result->u.string.text + 1, string + 1, size_t(kept));
        if (kept == width) _truncate(result->u.string.text, kept);
        return;
    }
    WriteResult(link, typkind_legacyText, [&](VDataSource& s) { return s.SetMacPString(string); });
}

void returnVPicture(runtimezqLink* link, const nuxo::VPicture& picture) {
    WriteResult(link, typkind_picture, [&](VDataSource& s) { return s.SetVPicture(picture); });
}

void returnBlob(runtimezqLink* link, const void* bytes, size_t length) {
    WriteResult(link, typkind_blob, [&](VDataSource& s) { return s.SetBlobData(bytes, length); });
}

void returnJSONValue(runtimezqLink* link, const nuxo::VJSONValue& json, uint8_t kind) {
    if (IsAlphaKind(kind)) kind = typkind_text;
    if (kind == typkind_legacyPointer) kind = typkind_pointer;
    VDBLanguageContext* context = Context(link);
    const uint32_t options = context != nullptr ? context->DefaultDataSourceOptions() : kDataSourceAdapt;
    WriteResult(link, kind, [&](VDataSource& s) { return s.SetJSONValue(json, kind); }, options);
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

void SetDocumentVariable(runtimezqLink* link, const nuxo::VFile* file) {
    SetDocumentVariable(link, file != nullptr ? file->GetPathRef().GetPath() : nuxo::VString());
}

int32_t ParseFirstTableParam(runtimezqLink* link, int16_t* outTable, bool inRequired) {
    int16_t table = 0;
    int32_t next = 1;
    const uint8_t* item = Item(link, 1);
    if (item != nullptr && item[1] == kSlotReference && item[0] == xcritere && ReadTokenInt16(item + 2) == 0 &&
        ReadTokenInt16(item + 4) != 0) {
        table = ReadTokenInt16(item + 4);
        next = 2;
    } else if (link != nullptr && link->block != nullptr) {
        table = link->block->tableNo;
    }
    if (table != 0) {
        VDBLanguageContext* context = link != nullptr && link->block != nullptr ? link->block->context : nullptr;
        const ILanguageDatabase* database = context != nullptr ? context->GetDatabase() : nullptr;
        if ((database != nullptr ? GetLanguageTable(database, table) : GetLanguageTable(table)) == nullptr) table = 0;
    } else if (inRequired) {
        zsyntax(5, link);
    }
    if (outTable != nullptr) *outTable = table;
    return next;
}
