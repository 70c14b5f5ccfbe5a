#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"

using namespace pv;

TEST(Event, HandlersRunInOrderAndChangeByReferenceArguments) {
    Event<int, bool&, std::string&> KeyPress;
    std::vector<std::string> calls;
    KeyPress.Connect([&](int code, bool& cancel, std::string& text) {
        calls.push_back("a" + std::to_string(code));
        text += "x";
    });
    KeyPress.Connect([&](int code, bool& cancel, std::string& text) {
        calls.push_back("b" + std::to_string(code));
        cancel = code == 27;
    });
    bool cancel = false;
    std::string text = "t";
    KeyPress.Raise(27, cancel, text);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(text, "tx");
    EXPECT_EQ(calls, (std::vector<std::string>{"a27", "b27"}));
}

TEST(Event, ConnectAndDisconnectDuringRaise) {
    Event<int&> Changed;
    std::vector<char> calls;
    EventConnection b, c;
    Changed.Connect([&](int& n) {
        calls.push_back('a');
        ++n;
        b.Disconnect(); // a later handler: not called any more
        Changed.Connect([&](int&) { calls.push_back('n'); });
    });
    b = Changed.Connect([&](int&) { calls.push_back('b'); });
    c = Changed.Connect([&](int& n) {
        calls.push_back('c');
        ++n;
        c.Disconnect(); // itself, while running
    });
    int n = 0;
    Changed.Raise(n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::string(calls.begin(), calls.end()), "ac");
    calls.clear();
    Changed.Raise(n); // a, then the handler added in the first raise, then the one added now is skipped
    EXPECT_EQ(std::string(calls.begin(), calls.end()), "an");
    EXPECT_EQ(Changed.HandlerCount(), 3u);
    Changed.DisconnectAll();
    Changed.Raise(n);
    EXPECT_EQ(n, 3);
}

TEST(Event, ScopedConnectionsAndTheEventGoingAway) {
    auto owner = std::make_unique<Event<>>();
    int hits = 0;
    {
        ScopedConnection sc = owner->Connect([&] { ++hits; });
        owner->Raise();
    }
    owner->Raise();
    EXPECT_EQ(hits, 1);
    EventConnection late = owner->Connect([&] { ++hits; });
    // A handler that destroys the event's owner while it is raised.
    owner->Connect([&] { owner.reset(); });
    owner->Connect([&] { ++hits; });
    owner->Raise();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(hits, 3);
    late.Disconnect(); // the event is gone: harmless
    EXPECT_FALSE(late);
}

TEST(Event, AnExceptionFromAHandlerReachesTheRaiserAndLeavesTheEventUsable) {
    Event<int> E;
    int seen = 0;
    EventConnection first = E.Connect([&](int v) {
        if (v < 0) throw std::runtime_error("bad");
        seen += v;
    });
    E.Connect([&](int v) { seen += 10 * v; });
    EXPECT_THROW(E.Raise(-1), std::runtime_error);
    first.Disconnect();
    E.Raise(1);
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(E.HandlerCount(), 1u);
    // A connection of another event does not end one here, even with the same number.
    Event<int> Other;
    EventConnection foreign = Other.Connect([](int) {});
    EventConnection foreign2 = Other.Connect([](int) {});
    E.Disconnect(foreign);
    E.Disconnect(foreign2);
    EXPECT_EQ(E.HandlerCount(), 1u);
    Event<int> moved = std::move(E);
    moved.Raise(1);
    EXPECT_EQ(seen, 20);
}
