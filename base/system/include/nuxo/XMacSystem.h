// Alerts shown to the user outside any window, and the machine's network interfaces and mounted
// volumes described as JSON. Alerts go to a pluggable provider: without one plugged in, the
// headless provider writes one line to stderr and syslog and answers with the default button.
// Nothing here pushes errors: failures show as false, response 0 or entries left out.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VJSONArray;

// The answers of an alert.
enum EUserAlertResponse : int32_t {
    eAlertNoAnswer = 0,
    eAlertOK = 1,
    eAlertCancel = 2,
    eAlertYes = 3,
    eAlertNo = 4,
    eAlertAbort = 5,
    eAlertRetry = 6,
    eAlertIgnore = 7,
    eAlertDismissed = 8  // cancelled without a button
};

// The flags of an alert: the low four bits choose the buttons (1 OK/Cancel, 2 Yes/No,
// 4 Yes/No/Cancel, 5 Retry/Ignore/Abort, any other a single default button); 0x10 and 0x20 choose
// which comes first; 0x200 raises the alert to the caution level.
constexpr uint32_t kAlertButtonsMask = 0x0F;
constexpr uint32_t kAlertAffirmativeFirst = 0x10;
constexpr uint32_t kAlertNegativeFirst = 0x20;
constexpr uint32_t kAlertCaution = 0x200;

struct VUserAlertButton {
    VString fTitle;
    int32_t fResponse;
};

class IUserAlertProvider;

// One alert: its header, optional body, level and buttons, the first of which is the default.
class VUserAlert : public VObject, public IRefCountable {
public:
    VUserAlert(const VString& inTitle, const VString& inMessage, uint32_t inFlags);

    const VString& GetHeader() const { return fHeader; }
    // Empty when the alert has no body.
    const VString& GetBody() const { return fBody; }
    bool IsCaution() const { return fCaution; }
    const std::vector<VUserAlertButton>& GetButtons() const { return fButtons; }
    int32_t GetDefaultResponse() const { return fButtons.front().fResponse; }
    // The response code of the button with that title; eAlertNoAnswer when there is none.
    int32_t GetResponseOfButton(const VString& inTitle) const;

    // Told by the provider when the user answered an alert shown without waiting; it leaves the
    // pending list. Only the first answer counts.
    void Answered(int32_t inResponse);

private:
    friend class XMacSystem;

    VString fHeader;
    VString fBody;
    bool fCaution;
    std::vector<VUserAlertButton> fButtons;
    IUserAlertProvider* fProvider = nullptr;  // the one that shows it, for withdrawing it
    std::atomic<bool> fAnswered{false};
};

class IUserAlertProvider {
public:
    virtual ~IUserAlertProvider() = default;
    // Shows the alert and waits for the answer: the pressed button's response, or eAlertDismissed.
    // False when the alert cannot be shown.
    virtual bool RunAlert(VUserAlert* inAlert, int32_t& outResponse) = 0;
    // Shows the alert and returns at once; when the user answers (possibly before this returns)
    // the provider calls inAlert->Answered. It retains the alert while it shows it. False when the
    // alert cannot be shown.
    virtual bool PostAlert(VUserAlert* inAlert) = 0;
    // Withdraws an alert shown by PostAlert that was not answered.
    virtual void CancelAlert(VUserAlert* inAlert) = 0;
};

// For machines without a display: one line per alert on stderr and in syslog, answered at once with
// the default button. Control characters of the texts become blanks, so the line stays one line.
class XHeadlessAlertProvider : public IUserAlertProvider {
public:
    bool RunAlert(VUserAlert* inAlert, int32_t& outResponse) override;
    bool PostAlert(VUserAlert* inAlert) override;
    void CancelAlert(VUserAlert*) override {}

    // The line written for the alert, without its end of line.
    static std::string FormatLine(const VUserAlert* inAlert);

private:
    static void _Write(const VUserAlert* inAlert);
};

class XMacSystem {
public:
    // Shows an alert; true when it could be shown. With outResponse, waits for the answer and
    // stores its response code (0 first, so 0 stays when no answer could be had); without, returns
    // at once and the alert stays pending until it is answered or cancelled.
    static bool DisplayNotification(const VString& inTitle, const VString& inMessage, uint32_t inFlags, int32_t* outResponse);
    static void CancelAllPendingUserNotifications();
    static size_t GetPendingUserNotificationCount();

    // Plugs in the provider that shows alerts from now on; null plugs the headless one back. The
    // caller keeps it alive while it is plugged in or shows an alert. Returns the previous one
    // (null for the headless one).
    static IUserAlertProvider* SetAlertProvider(IUserAlertProvider* inProvider);

    // Appends one object per network interface that has a usable address: "type", "name",
    // "ipAddresses" (each with "ip" and "type" "ipv4" or "ipv6"). Loopback and point-to-point
    // interfaces, interfaces down or without multicast and unusable IPv6 addresses are left out.
    static void GetNetworkAdaptersInformations(VJSONArray& ioArray);
    // Appends one object per mounted volume on a disk or on the network: "mountPoint", "capacity"
    // and "available" in KiB, "filesystem", "name" and "disk".
    static void GetDiskPartitionsInfos(VJSONArray& ioArray);

private:
    friend class VUserAlert;
    static void _PendingAlertAnswered(VUserAlert* inAlert);

    static std::vector<VUserAlert*> sPendingUserNotifications;  // each retained
    static std::mutex sPendingUserNotificationsMutex;
    static std::atomic<IUserAlertProvider*> sAlertProvider;
};

}  // namespace nuxo
