#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/OrderedWork.h"

using namespace pv;

namespace {

// Work whose cost falls with the index, so that on several threads later pieces finish first.
std::string Piece(size_t i, size_t count) {
    volatile size_t spin = 0;
    for (size_t k = 0; k < (count - i) * 2000; ++k) spin = spin + k;
    return "piece " + std::to_string(i * i);
}

} // namespace

TEST(RunInOrder, ResultsAreTakenInOrderOnTheCallingThreadWhateverTheThreads) {
    const auto caller = std::this_thread::get_id();
    for (unsigned threads : {1u, 2u, 8u})
        for (size_t count : {0u, 1u, 2u, 150u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " pieces");
            std::vector<size_t> order;
            std::vector<std::string> results;
            RunInOrder(count, threads, [&](size_t i) { return Piece(i, count); },
                       [&](size_t i, std::string& r) {
                           EXPECT_EQ(std::this_thread::get_id(), caller);
                           order.push_back(i);
                           results.push_back(std::move(r));
                       });
            ASSERT_EQ(order.size(), count);
            for (size_t i = 0; i < count; ++i) {
                EXPECT_EQ(order[i], i);
                EXPECT_EQ(results[i], "piece " + std::to_string(i * i));
            }
        }
}

// The calling thread sleeps on the first piece while every later one ends before it: the end of the piece
// it waits on wakes it, whichever ends came before. The first piece ends only once all the others have.
TEST(RunInOrder, ThePieceWaitedOnWakesTheCallerWhenItEndsLast) {
    constexpr size_t count = 40;
    for (unsigned threads : {2u, 3u, 8u})
        for (bool fails : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads" << (fails ? ", the first piece fails" : ""));
            std::atomic<size_t> ended{0};
            std::vector<size_t> taken;
            std::string error;
            try {
                RunInOrder(count, threads,
                           [&](size_t i) {
                               if (i == 0) {
                                   while (ended.load() < count - 1) std::this_thread::yield();
                                   if (fails) throw std::runtime_error("first");
                               } else {
                                   ++ended;
                               }
                               return i;
                           },
                           [&](size_t i, size_t& r) {
                               EXPECT_EQ(r, i);
                               taken.push_back(i);
                           });
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
            EXPECT_EQ(error, fails ? "first" : "");
            EXPECT_EQ(taken.size(), fails ? 0u : count);
        }
}

// The first failing piece of the order is the one reported, after every piece before it was taken and
// none after it, even when a later piece fails first.
TEST(RunInOrder, AFailureReachesTheCallerAfterThePiecesBeforeIt) {
    constexpr size_t count = 120;
    for (unsigned threads : {1u, 3u, 8u})
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(testing::Message() << threads << " threads, round " << round);
            std::vector<size_t> taken;
            std::string error;
            try {
                RunInOrder(count, threads,
                           [&](size_t i) {
                               if (i == 37 || i == 90) throw std::runtime_error("piece " + std::to_string(i));
                               return Piece(i, count);
                           },
                           [&](size_t i, std::string&) { taken.push_back(i); });
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
            EXPECT_EQ(error, "piece 37");
            ASSERT_EQ(taken.size(), 37u);
            for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
        }
}

// The threads are stopped and joined before the taker's exception leaves.
TEST(RunInOrder, AFailureOfTheTakerReachesTheCaller) {
    std::vector<size_t> taken;
    EXPECT_THROW(RunInOrder(
                     size_t(5000), 4u, [](size_t i) { return i; },
                     [&](size_t i, size_t&) {
                         if (i == 10) throw std::logic_error("taker");
                         taken.push_back(i);
                     }),
                 std::logic_error);
    EXPECT_EQ(taken.size(), 10u);
}
