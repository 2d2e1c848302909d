// Alerts through the headless and a plugged-in provider, and the JSON descriptions of this
// machine's network interfaces and volumes (checked for sanity, not for exact values).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nuxo/StStringConverter.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VSystem.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;

namespace {

std::string UTF8(const VString& inText) {
    StStringConverter<char> utf8(inText, VTC_UTF_8);
    return std::string(utf8.GetCPointer() != nullptr ? utf8.GetCPointer() : "", size_t(utf8.GetSize()));
}

std::string StringOf(const VJSONValue& inValue) {
    VString text;
    inValue.GetString(text);
    return UTF8(text);
}

// Records what it is shown and answers with a chosen button; posted alerts wait for Answer or Cancel.
class RecordingProvider : public IUserAlertProvider {
public:
    bool RunAlert(VUserAlert* inAlert, int32_t& outResponse) override {
        Record(inAlert);
        if (fFail) return false;
        outResponse = fPress.empty() ? eAlertDismissed : inAlert->GetResponseOfButton(VString(fPress.c_str()));
        return true;
    }
    bool PostAlert(VUserAlert* inAlert) override {
        Record(inAlert);
        if (fFail) return false;
        inAlert->Retain();
        fPosted.push_back(inAlert);
        return true;
    }
    void CancelAlert(VUserAlert* inAlert) override { fCancelled.push_back(inAlert); }
    void Record(VUserAlert* inAlert) {
        fHeader = UTF8(inAlert->GetHeader());
        fBody = UTF8(inAlert->GetBody());
        fCaution = inAlert->IsCaution();
        fButtons.clear();
        for (const VUserAlertButton& b : inAlert->GetButtons()) fButtons.push_back(UTF8(b.fTitle));
    }
    ~RecordingProvider() override {
        for (VUserAlert* a : fPosted) a->Release();
    }

    std::string fPress;
    bool fFail = false;
    std::string fHeader, fBody;
    bool fCaution = false;
    std::vector<std::string> fButtons;
    std::vector<VUserAlert*> fPosted, fCancelled;
};

class Alerts : public ::testing::Test {
protected:
    void Plug() { XMacSystem::SetAlertProvider(&fProvider); }
    void TearDown() override {
        XMacSystem::CancelAllPendingUserNotifications();
        XMacSystem::SetAlertProvider(nullptr);
    }
    RecordingProvider fProvider;
};

}  // namespace

TEST_F(Alerts, ButtonsFromTheFlagsAndTheAnswerOfEach) {
    using Buttons = std::vector<std::string>;
    struct Case {
        uint32_t flags;
        Buttons buttons;
    } cases[] = {
        {0x01, {"Cancel", "OK"}},
        {0x11, {"OK", "Cancel"}},
        {0x02, {"No", "Yes"}},
        {0x12, {"Yes", "No"}},
        {0x04, {"Cancel", "No", "Yes"}},
        {0x14, {"Yes", "No", "Cancel"}},
        {0x24, {"No", "Yes", "Cancel"}},
        {0x34, {"Cancel", "No", "Yes"}},
        {0x05, {"Retry", "Ignore", "Abort"}},
        {0x00, {"OK"}},
        {0x0F, {"OK"}},
    };
    const std::map<std::string, int32_t> codes = {{"OK", 1}, {"Cancel", 2}, {"Yes", 3}, {"No", 4}, {"Abort", 5}, {"Retry", 6}, {"Ignore", 7}};
    Plug();
    for (const Case& c : cases) {
        for (const std::string& press : c.buttons) {
            fProvider.fPress = press;
            int32_t response = -1;
            EXPECT_TRUE(VSystem::DisplayNotification(VString("Title"), VString("Text"), c.flags, &response));
            EXPECT_EQ(fProvider.fButtons, c.buttons) << "flags " << c.flags;
            EXPECT_EQ(response, codes.at(press)) << "flags " << c.flags << " pressing " << press;
        }
    }
    fProvider.fPress.clear();  // closed without a button
    int32_t response = -1;
    EXPECT_TRUE(VSystem::DisplayNotification(VString("Title"), VString("Text"), 0x12, &response));
    EXPECT_EQ(response, eAlertDismissed);
}

TEST_F(Alerts, TextsLevelAndAFailureToShow) {
    Plug();
    int32_t response = -1;
    VSystem::DisplayNotification(VString("Title"), VString("Message"), 0x200, &response);
    EXPECT_EQ(fProvider.fHeader, "Title");
    EXPECT_EQ(fProvider.fBody, "Message");
    EXPECT_TRUE(fProvider.fCaution);
    VSystem::DisplayNotification(VString(), VString("Only a message"), 0, &response);  // becomes the header
    EXPECT_EQ(fProvider.fHeader, "Only a message");
    EXPECT_EQ(fProvider.fBody, "");
    EXPECT_FALSE(fProvider.fCaution);

    fProvider.fFail = true;
    response = -1;
    EXPECT_FALSE(VSystem::DisplayNotification(VString("T"), VString("M"), 1, &response));
    EXPECT_EQ(response, eAlertNoAnswer);
    EXPECT_FALSE(VSystem::DisplayNotification(VString("T"), VString("M"), 1));
    EXPECT_EQ(XMacSystem::GetPendingUserNotificationCount(), 0u);
}

TEST_F(Alerts, PostedAlertsStayPendingUntilAnsweredOrCancelled) {
    Plug();
    EXPECT_TRUE(VSystem::DisplayNotification(VString("One"), VString(), 1));
    EXPECT_TRUE(VSystem::DisplayNotification(VString("Two"), VString(), 2));
    EXPECT_TRUE(VSystem::DisplayNotification(VString("Three"), VString(), 4));
    ASSERT_EQ(fProvider.fPosted.size(), 3u);
    EXPECT_EQ(XMacSystem::GetPendingUserNotificationCount(), 3u);

    fProvider.fPosted[1]->Answered(eAlertYes);
    fProvider.fPosted[1]->Answered(eAlertNo);  // a second answer changes nothing
    EXPECT_EQ(XMacSystem::GetPendingUserNotificationCount(), 2u);

    VSystem::CancelAllPendingUserNotifications();
    EXPECT_EQ(XMacSystem::GetPendingUserNotificationCount(), 0u);
    EXPECT_EQ(fProvider.fCancelled, (std::vector<VUserAlert*>{fProvider.fPosted[0], fProvider.fPosted[2]}));
    fProvider.fPosted[0]->Answered(eAlertOK);  // an answer after the withdrawal finds nothing
    EXPECT_EQ(XMacSystem::GetPendingUserNotificationCount(), 0u);
}

TEST_F(Alerts, HeadlessAnswersTheDefaultAndWritesOneLine) {
    int32_t response = -1;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(VSystem::DisplayNotification(VString("Assert Failed"), VString("Condition: x\nFile: a.cpp, 3"), 5, &response));
    EXPECT_TRUE(VSystem::DisplayNotification(VString(), VString("Quota reached"), 0x212));
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(response, eAlertRetry);
    EXPECT_EQ(XMacSystem::GetPendingUserNotificationCount(), 0u);  // answered at once

    std::string first = written.substr(0, written.find('\n'));
    std::string second = written.substr(first.size() + 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    EXPECT_NE(first.find("alert: Assert Failed | Condition: x File: a.cpp, 3 [Retry/Ignore/Abort] -> Retry"), std::string::npos) << first;
    EXPECT_NE(second.find("caution: Quota reached [Yes/No] -> Yes"), std::string::npos) << second;
}

TEST(SystemDescriptions, NetworkInterfacesWithUsableAddresses) {
    // The interfaces that should appear: up, multicast, not loopback, with an IPv4 address.
    std::set<std::string> expected;
    struct ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (struct ifaddrs* a = list; a != nullptr; a = a->ifa_next)
        if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET && a->ifa_netmask != nullptr &&
            (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_MULTICAST) && !(a->ifa_flags & (IFF_LOOPBACK | IFF_POINTOPOINT)))
            expected.insert(a->ifa_name);
    freeifaddrs(list);

    VRefPtr<VJSONArray> adapters = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    VSystem::GetNetworkAdaptersInformations(*adapters);
    std::set<std::string> seen;
    for (size_t i = 0; i < adapters->GetCount(); ++i) {
        VJSONObject* adapter = adapters->GetAt(i).GetObject();
        ASSERT_NE(adapter, nullptr);
        std::vector<std::pair<VString, VJSONValue>> properties;
        adapter->GetOrderedProperties(properties);
        ASSERT_EQ(properties.size(), 3u);
        EXPECT_EQ(UTF8(properties[0].first) + UTF8(properties[1].first) + UTF8(properties[2].first), "typenameipAddresses");
        EXPECT_FALSE(StringOf(properties[0].second).empty());
        seen.insert(StringOf(properties[1].second));
        VJSONArray* ips = properties[2].second.GetArray();
        ASSERT_NE(ips, nullptr);
        EXPECT_GT(ips->GetCount(), 0u);
        for (size_t j = 0; j < ips->GetCount(); ++j) {
            VJSONObject* ip = ips->GetAt(j).GetObject();
            std::string kind = StringOf(ip->GetProperty(VString("type")));
            std::string text = StringOf(ip->GetProperty(VString("ip")));
            unsigned char bytes[16];
            ASSERT_TRUE(kind == "ipv4" || kind == "ipv6") << kind;
            EXPECT_EQ(inet_pton(kind == "ipv4" ? AF_INET : AF_INET6, text.c_str(), bytes), 1) << text;
            EXPECT_NE(text, "127.0.0.1");
            EXPECT_NE(text, "::1");
        }
    }
    EXPECT_EQ(seen.count("lo"), 0u);
    for (const std::string& name : expected) EXPECT_EQ(seen.count(name), 1u) << name;
}

TEST(SystemDescriptions, VolumesIncludeTheRootWithSaneSizes) {
    VRefPtr<VJSONArray> volumes = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    VSystem::GetDiskPartitionsInfos(*volumes);
    const std::vector<std::string> keys = {"mountPoint", "capacity", "available", "filesystem", "name", "disk"};
    bool sawRoot = false;
    for (size_t i = 0; i < volumes->GetCount(); ++i) {
        VJSONObject* volume = volumes->GetAt(i).GetObject();
        ASSERT_NE(volume, nullptr);
        std::vector<std::pair<VString, VJSONValue>> properties;
        volume->GetOrderedProperties(properties);
        ASSERT_GE(properties.size(), 5u);
        for (size_t k = 0; k < properties.size(); ++k) EXPECT_EQ(UTF8(properties[k].first), keys[k]);
        double capacity = volume->GetProperty(VString("capacity")).GetNumber();
        double available = volume->GetProperty(VString("available")).GetNumber();
        EXPECT_GT(capacity, 0);
        EXPECT_LE(available, capacity);
        std::string mountPoint = StringOf(volume->GetProperty(VString("mountPoint")));
        std::string type = StringOf(volume->GetProperty(VString("filesystem")));
        EXPECT_NE(type, "proc");
        EXPECT_NE(type, "tmpfs");
        if (mountPoint != "/") continue;
        sawRoot = true;
        struct statvfs info;
        ASSERT_EQ(statvfs("/", &info), 0);
        EXPECT_EQ(capacity, double(uint64_t(info.f_frsize) * info.f_blocks / 1024));
        VJSONValue disk = volume->GetProperty(VString("disk"));
        ASSERT_TRUE(disk.IsObject() || disk.IsArray());
        if (disk.IsObject()) {
            EXPECT_GT(disk.GetObject()->GetProperty(VString("size")).GetNumber(), 0);
            EXPECT_TRUE(disk.GetObject()->GetProperty(VString("interface")).IsString());
        }
    }
    EXPECT_TRUE(sawRoot);
}
