// Flush delays and data-entry shortcuts. Delays are read in 64 bits and saturate rather than
// wrap: a huge stored number means "very long", never a negative or tiny delay.
#include "SettingsConversions.h"

#include <limits>

#include "SettingsKeys.h"
#include "markfold/VPreferences.h"

using namespace nuxo;

namespace SettingsCacheDBZq {

namespace {

// The leading decimal digits of the text, saturating.
int64_t LeadingNumber(const VString& text) {
    int64_t value = 0;
    for (int32_t i = 1; i <= text.GetLength(); ++i) {
        UniChar c = text.GetUniChar(i);
        if (c < u'0' || c > u'9') break;
        if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::numeric_limits<int64_t>::max();
        value = value * 10 + (c - u'0');
    }
    return value;
}

int64_t Scaled(int64_t value, int64_t unit) {
    return value > std::numeric_limits<int64_t>::max() / unit ? std::numeric_limits<int64_t>::max() : value * unit;
}

}  // namespace

void SetFlushDelayMilliseconds(VPreferences* settings, int64_t milliseconds) {
    if (settings == nullptr) return;
    VString text;
    if (milliseconds % 60000 == 0) {
        text.FromLong8(milliseconds / 60000);
    } else {
        text.FromLong8(milliseconds / 1000);
        text.AppendUniChar(u's');
    }
    settings->SetValue(flush_buffer_delay, text, true);
}

int64_t GetFlushDelayMilliseconds(const VPreferences* settings) {
    VString text = settings != nullptr ? settings->GetValue(flush_buffer_delay) : flush_buffer_delay.GetDefault();
    bool seconds = !text.IsNull() && text.GetLength() > 0 && text.GetUniChar(text.GetLength()) == u's';
    return Scaled(LeadingNumber(text), seconds ? 1000 : 60000);
}

}  // namespace SettingsCacheDBZq

namespace {

using BoolKey = StBagKeyWithDefault<bool, VBoolean>;

shortcuts::Entry Shortcut(const VPreferences& settings, const StBagKeyWithDefault<int32_t, VLong>& keyCode,
                          const BoolKey& command, const BoolKey& alt, const BoolKey& shift, const BoolKey& ctrl) {
    shortcuts::Entry entry;
    entry.fKeyCode = uint16_t(settings.GetValue(keyCode));
    if (settings.GetValue(command)) entry.fModifiers |= shortcuts::kCommand;
    if (settings.GetValue(alt)) entry.fModifiers |= shortcuts::kOption;
    if (settings.GetValue(shift)) entry.fModifiers |= shortcuts::kShift;
    if (settings.GetValue(ctrl)) entry.fModifiers |= shortcuts::kControl;
    return entry;
}

}  // namespace

void DataEntryShortCutsToOldShortcuts(const VPreferences* settings, shortcuts& ioRecord) {
    if (settings == nullptr) return;
    using namespace SettingsShorcuts;
    ioRecord.fEntries[0] = Shortcut(*settings, AddSubform::key_code, AddSubform::command, AddSubform::alt,
                                    AddSubform::shift, AddSubform::ctrl);
    ioRecord.fEntries[1] = Shortcut(*settings, AcceptInputform::key_code, AcceptInputform::command,
                                    AcceptInputform::alt, AcceptInputform::shift, AcceptInputform::ctrl);
    ioRecord.fEntries[2] = Shortcut(*settings, CancelInputForm::key_code, CancelInputForm::command,
                                    CancelInputForm::alt, CancelInputForm::shift, CancelInputForm::ctrl);
}
