// The display formats of numbers, dates and times belong to the formatting layer of the
// processes; array elements reach it through this interface, which that layer installs. Without
// one, integers are written in decimal and reals, dates and times give the empty text.
#pragma once

#include <cstdint>

#include "calculs.h"
#include "nuxo/VString.h"

class VDBLanguageContext;

class IArrayElementFormatter {
public:
    virtual ~IArrayElementFormatter() = default;
    // The real as text with the settings of the context's database.
    virtual void FormatReal(VDBLanguageContext* context, double real, nuxo::VString& outText) = 0;
    // Replaces a named display format by its definition for a value kind.
    virtual void ResolveFormat(VDBLanguageContext* context, nuxo::VString& ioFormat, uint8_t kind) = 0;
    // Formats a number with a display format.
    virtual void FormatNumber(VDBLanguageContext* context, double number, const nuxo::VString& format, nuxo::VString& outText) = 0;
    virtual void FormatDate(const datum& date, int16_t formatNumber, nuxo::VString& outText) = 0;
    virtual void FormatDuration(int64_t milliseconds, int16_t formatNumber, nuxo::VString& outText) = 0;
    // Applies a display format to a text.
    virtual void FormatText(nuxo::VString& ioText, const nuxo::VString& format) = 0;
};

// The installed formatter (not owned), or null.
void SetArrayElementFormatter(IArrayElementFormatter* formatter);
IArrayElementFormatter* GetArrayElementFormatter();
