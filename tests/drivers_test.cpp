// The table of drivers: tried in order, the first that can serve a run and
// starts is its driver, a name picks one alone, and what is told when none
// will do. Made-up entries stand for the drivers; each makes a headless
// screen, told apart by its width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/Drivers.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/kit/DriverKit.h"

using namespace zemtor;

namespace {

// What each made-up entry does: serves (or says why not), starts (or says
// why not).
struct TPlan {
    bool serves = true, starts = true;
};
TPlan g_plan[3];

template <int I>
bool CanServe(const TBackendRequest&, std::string* why) {
    if (!g_plan[I].serves) *why = "entry " + std::to_string(I) + " cannot serve";
    return g_plan[I].serves;
}

template <int I>
std::unique_ptr<TBackend> Create(const TBackendRequest&, std::string* why) {
    if (!g_plan[I].starts) {
        *why = "entry " + std::to_string(I) + " did not start";
        return nullptr;
    }
    return std::make_unique<THeadlessBackend>(TSize{100 + I, 10});
}

const TDriverEntry kFirst{"first", TDriver::Display, CanServe<0>, Create<0>};
const TDriverEntry kSecond{"second", TDriver::Display, CanServe<1>, Create<1>};
const TDriverEntry kMemory{"memory", TDriver::Headless, CanServe<2>, Create<2>};
const TDriverEntry* const kTable[] = {&kFirst, &kSecond, &kMemory};

}  // namespace

TEST(Drivers, TheFirstThatServesAndStartsOrTheNamedOneAlone) {
    struct Case {
        const char* what;
        TPlan plan[3];
        TDriver kind;
        const char* asked;
        int got;           // the entry that serves; -1: none
        std::string says;  // when none
    };
    const TPlan ok, refuses{false, true}, fails{true, false};
    const std::string named = "ZEMTOR_DRIVER=";
    // clang-format off
    const Case cases[] = {
        {"the first", {ok, ok, ok}, TDriver::Display, "", 0, ""},
        {"the first refuses", {refuses, ok, ok}, TDriver::Display, "", 1, ""},
        {"the first fails to start", {fails, ok, ok}, TDriver::Display, "", 1, ""},
        {"none serves: the first reason", {fails, refuses, ok}, TDriver::Display, "", -1, "entry 0 did not start"},
        {"the other kind", {ok, ok, ok}, TDriver::Headless, "", 2, ""},
        {"named, past one that would serve", {ok, ok, ok}, TDriver::Display, "second", 1, ""},
        {"named, and refuses: no other tried", {ok, refuses, ok}, TDriver::Display, "second", -1,
         "entry 1 cannot serve"},
        {"named, and fails to start", {ok, fails, ok}, TDriver::Display, "second", -1, "entry 1 did not start"},
        {"a name the build lacks", {ok, ok, ok}, TDriver::Display, "wayland", -1,
         named + "wayland is no driver of this build, which has first, second, memory"},
        {"names are whole", {ok, ok, ok}, TDriver::Display, "firs", -1,
         named + "firs is no driver of this build, which has first, second, memory"},
        {"named, of the other kind", {ok, ok, ok}, TDriver::Display, "memory", -1,
         named + "memory shows nothing: it only draws snapshots"},
        {"named display for a snapshot", {ok, ok, ok}, TDriver::Headless, "first", -1,
         named + "first shows a display: it draws no snapshots"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) g_plan[i] = c.plan[i];
        TBackendRequest request;
        request.Driver = c.kind;
        std::string why;
        const auto b = CreateBackendFrom(kTable, request, c.asked, &why);
        if (c.got < 0) {
            EXPECT_EQ(b, nullptr);
            EXPECT_EQ(why, c.says);
        } else {
            ASSERT_NE(b, nullptr) << why;
            EXPECT_EQ(b->ScreenSize().cx, 100 + c.got);
        }
    }
}

// A driver tried ahead of a more general one (the native Wayland driver
// before SDL) leaves the telling to it, unless nobody else says why.
TEST(Drivers, AnEntryThatGivesWayIsToldOnlyWhereNoOtherSaysWhy) {
    const TDriverEntry ahead{"ahead", TDriver::Display, CanServe<0>, Create<0>, true};
    const TDriverEntry* const table[] = {&ahead, &kSecond, &kMemory};
    const TDriverEntry* const alone[] = {&ahead, &kMemory};
    const TPlan ok, refuses{false, true}, fails{true, false};
    struct Case {
        const char* what;
        TPlan ahead, second;
        bool alone;
        int got;
        std::string says;
    };
    const Case cases[] = {
        {"it starts", ok, ok, false, 0, ""},
        {"it fails, the next starts", fails, ok, false, 1, ""},
        {"both fail: the next one's reason", fails, fails, false, -1, "entry 1 did not start"},
        {"it refuses, the next fails", refuses, fails, false, -1, "entry 1 did not start"},
        {"alone, it fails: its own reason", fails, ok, true, -1, "entry 0 did not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_plan[0] = c.ahead, g_plan[1] = c.second, g_plan[2] = ok;
        std::string why;
        const auto b = c.alone ? CreateBackendFrom(alone, TBackendRequest{}, "", &why)
                               : CreateBackendFrom(table, TBackendRequest{}, "", &why);
        if (c.got < 0) {
            EXPECT_EQ(b, nullptr);
            EXPECT_EQ(why, c.says);
        } else {
            ASSERT_NE(b, nullptr) << why;
            EXPECT_EQ(b->ScreenSize().cx, 100 + c.got);
        }
    }
    // Named, it says its own.
    g_plan[0] = fails;
    std::string why;
    EXPECT_EQ(CreateBackendFrom(table, TBackendRequest{}, "ahead", &why), nullptr);
    EXPECT_EQ(why, "entry 0 did not start");
}

// A build without a driver of the kind asked says so, in its own words.
TEST(Drivers, NoDriverOfTheKindAsked) {
    const TDriverEntry* const onlyMemory[] = {&kMemory};
    std::string why;
    EXPECT_EQ(CreateBackendFrom(onlyMemory, TBackendRequest{}, "", &why), nullptr);
    EXPECT_NE(why.find("this build has no display driver"), std::string::npos) << why;
}

// This build's table: every name once, and the screen in memory among them,
// which snapshots and the tests need.
TEST(Drivers, ThisBuildsTable) {
    std::vector<std::string> names;
    bool memory = false;
    for (const TDriverEntry* e : DriverTable()) {
        for (const std::string& n : names) EXPECT_NE(n, e->Name);
        names.push_back(e->Name);
        memory |= e->Serves == TDriver::Headless;
    }
    EXPECT_TRUE(memory);
    TBackendRequest request;
    request.Driver = TDriver::Headless;
    request.ScreenSize = {64, 48};
    std::string why;
    const auto b = CreateBackend(request, &why);
    ASSERT_NE(b, nullptr) << why;
    EXPECT_EQ(b->ScreenSize(), (TSize{64, 48}));
}

// The drivers' window table: a window gone takes the system's name for it
// along (a late event for that name is none of ours), and ids are never
// given twice, so an event for a gone window never reaches a new one.
TEST(DriverKit, AWindowGoneIsNoneOfOursAndItsIdIsNotGivenAgain) {
    struct TWin {
        int native = 0;
    };
    kit::TWindowTable<TWin, int> table;
    const auto [a, wa] = table.Add();
    wa.native = 7;
    table.Bind(a, 7);
    const TWindowId b = table.Add().first;
    table.Bind(b, 8);
    EXPECT_EQ(table.IdOf(7), a);
    EXPECT_EQ(table.IdOf(8), b);
    table.Remove(a);
    EXPECT_EQ(table.Find(a), nullptr);
    EXPECT_EQ(table.IdOf(7), 0u);
    EXPECT_EQ(table.IdOf(8), b);
    const TWindowId c = table.Add().first;
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_NE(c, 0u);
    table.Unbind(8);
    EXPECT_EQ(table.IdOf(8), 0u);
    EXPECT_NE(table.Find(b), nullptr) << "unbound, still ours until removed";
}
