// Alerts outside any window: their buttons from the flags, the pending list of alerts shown without
// waiting, and the headless provider. The provider is never called under the pending lock, since
// it may answer (and so take the lock) before it returns.
#include <errno.h>
#include <syslog.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "nuxo/StStringConverter.h"
#include "nuxo/VSystem.h"
#include "nuxo/XMacSystem.h"

namespace nuxo {

std::vector<VUserAlert*> XMacSystem::sPendingUserNotifications;
std::mutex XMacSystem::sPendingUserNotificationsMutex;
std::atomic<IUserAlertProvider*> XMacSystem::sAlertProvider{nullptr};

namespace {

XHeadlessAlertProvider sHeadlessProvider;

VUserAlertButton Button(int32_t inResponse) {
    static const char* const kTitles[] = {"", "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"};
    return VUserAlertButton{VString(kTitles[inResponse]), inResponse};
}

std::string ToUTF8(const VString& inText) {
    StStringConverter<char> utf8(inText, VTC_UTF_8);
    return std::string(utf8.GetCPointer() != nullptr ? utf8.GetCPointer() : "", size_t(utf8.GetSize()));
}

// Appends the text with every control character turned into a blank.
void AppendOneLine(std::string& ioLine, const VString& inText) {
    for (char c : ToUTF8(inText)) ioLine += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
}

}  // namespace

// ---- the alert

VUserAlert::VUserAlert(const VString& inTitle, const VString& inMessage, uint32_t inFlags)
    : fCaution((inFlags & kAlertCaution) != 0) {
    if (inTitle.IsEmpty()) {
        fHeader = inMessage;
    } else {
        fHeader = inTitle;
        fBody = inMessage;
    }
    uint32_t order = inFlags & (kAlertAffirmativeFirst | kAlertNegativeFirst);
    switch (inFlags & kAlertButtonsMask) {
        case 1:
            fButtons = (inFlags & kAlertAffirmativeFirst) ? std::vector{Button(eAlertOK), Button(eAlertCancel)}
                                                          : std::vector{Button(eAlertCancel), Button(eAlertOK)};
            break;
        case 2:
            fButtons = (inFlags & kAlertAffirmativeFirst) ? std::vector{Button(eAlertYes), Button(eAlertNo)}
                                                          : std::vector{Button(eAlertNo), Button(eAlertYes)};
            break;
        case 4: {
            int32_t first = order == kAlertNegativeFirst ? eAlertNo : order == kAlertAffirmativeFirst ? eAlertYes : eAlertCancel;
            int32_t second = first == eAlertNo ? eAlertYes : eAlertNo;
            int32_t third = first == eAlertCancel ? eAlertYes : eAlertCancel;
            fButtons = {Button(first), Button(second), Button(third)};
            break;
        }
        case 5:
            fButtons = {Button(eAlertRetry), Button(eAlertIgnore), Button(eAlertAbort)};
            break;
        default:
            fButtons = {Button(eAlertOK)};
            break;
    }
}

int32_t VUserAlert::GetResponseOfButton(const VString& inTitle) const {
    for (const VUserAlertButton& button : fButtons)
        if (button.fTitle.EqualToStringRaw(inTitle)) return button.fResponse;
    return eAlertNoAnswer;
}

void VUserAlert::Answered(int32_t) {
    if (!fAnswered.exchange(true)) XMacSystem::_PendingAlertAnswered(this);
}

// ---- the headless provider

std::string XHeadlessAlertProvider::FormatLine(const VUserAlert* inAlert) {
    std::string line = inAlert->IsCaution() ? "caution: " : "alert: ";
    AppendOneLine(line, inAlert->GetHeader());
    if (!inAlert->GetBody().IsEmpty()) {
        line += " | ";
        AppendOneLine(line, inAlert->GetBody());
    }
    line += " [";
    const std::vector<VUserAlertButton>& buttons = inAlert->GetButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (i > 0) line += '/';
        AppendOneLine(line, buttons[i].fTitle);
    }
    line += "] -> ";
    AppendOneLine(line, buttons.front().fTitle);
    return line;
}

void XHeadlessAlertProvider::_Write(const VUserAlert* inAlert) {
    std::string line = FormatLine(inAlert);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
    std::fflush(stderr);
    ::syslog(LOG_USER | (inAlert->IsCaution() ? LOG_WARNING : LOG_NOTICE), "%s", line.c_str());
}

bool XHeadlessAlertProvider::RunAlert(VUserAlert* inAlert, int32_t& outResponse) {
    _Write(inAlert);
    outResponse = inAlert->GetDefaultResponse();
    return true;
}

bool XHeadlessAlertProvider::PostAlert(VUserAlert* inAlert) {
    _Write(inAlert);
    inAlert->Answered(inAlert->GetDefaultResponse());
    return true;
}

// ---- showing and withdrawing

IUserAlertProvider* XMacSystem::SetAlertProvider(IUserAlertProvider* inProvider) {
    IUserAlertProvider* previous = sAlertProvider.exchange(inProvider);
    return previous == &sHeadlessProvider ? nullptr : previous;
}

bool XMacSystem::DisplayNotification(const VString& inTitle, const VString& inMessage, uint32_t inFlags, int32_t* outResponse) {
    IUserAlertProvider* provider = sAlertProvider.load();
    if (provider == nullptr) provider = &sHeadlessProvider;
    VUserAlert* alert = new VUserAlert(inTitle, inMessage, inFlags);
    alert->fProvider = provider;
    bool shown;
    if (outResponse != nullptr) {
        *outResponse = eAlertNoAnswer;
        int32_t response = eAlertNoAnswer;
        shown = provider->RunAlert(alert, response);
        if (shown) *outResponse = response;
    } else {
        {
            std::lock_guard<std::mutex> lock(sPendingUserNotificationsMutex);
            alert->Retain();
            sPendingUserNotifications.push_back(alert);
        }
        shown = provider->PostAlert(alert);
        if (!shown) alert->Answered(eAlertNoAnswer);  // takes it off the list
    }
    alert->Release();
    return shown;
}

void XMacSystem::_PendingAlertAnswered(VUserAlert* inAlert) {
    VUserAlert* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(sPendingUserNotificationsMutex);
        auto it = std::find(sPendingUserNotifications.begin(), sPendingUserNotifications.end(), inAlert);
        if (it != sPendingUserNotifications.end()) {
            found = *it;
            sPendingUserNotifications.erase(it);
        }
    }
    if (found != nullptr) found->Release();
}

void XMacSystem::CancelAllPendingUserNotifications() {
    std::vector<VUserAlert*> pending;
    {
        std::lock_guard<std::mutex> lock(sPendingUserNotificationsMutex);
        pending.swap(sPendingUserNotifications);
    }
    for (VUserAlert* alert : pending) {
        alert->fAnswered = true;  // an answer that races the withdrawal finds nothing to remove
        alert->fProvider->CancelAlert(alert);
        alert->Release();
    }
}

size_t XMacSystem::GetPendingUserNotificationCount() {
    std::lock_guard<std::mutex> lock(sPendingUserNotificationsMutex);
    return sPendingUserNotifications.size();
}

// ---- forwarded by VSystem

bool VSystem::DisplayNotification(const VString& inTitle, const VString& inMessage, uint32_t inFlags, int32_t* outResponse) {
    return XMacSystem::DisplayNotification(inTitle, inMessage, inFlags, outResponse);
}

void VSystem::CancelAllPendingUserNotifications() { XMacSystem::CancelAllPendingUserNotifications(); }

void VSystem::GetNetworkAdaptersInformations(VJSONArray& ioArray) { XMacSystem::GetNetworkAdaptersInformations(ioArray); }

void VSystem::GetDiskPartitionsInfos(VJSONArray& ioArray) { XMacSystem::GetDiskPartitionsInfos(ioArray); }

}  // namespace nuxo
