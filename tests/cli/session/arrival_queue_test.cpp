#include "cli/session/arrival_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskar::cli {
namespace {

// What the reader does, one step at a time: a read of so many bytes ("b60"), a quiet time ("q")
// or an increase of the driver's overrun counter ("e").
using Steps = std::vector<std::string>;

// The batch the loop takes, one word per arrival: "b60" for 60 bytes queued, "lost60" for a loss
// of 60 bytes dropped, "e" for a loss of driver errors, "q" for a quiet time.
// "b60": a kind and its count. (Appended rather than added: GCC 12 for i686 warns of overlapping
// copies in a literal + string at -O3 where there are none, bug 105651.)
std::string Word(const char* kind, std::uint64_t count) {
    std::string word = kind;
    word += std::to_string(count);
    return word;
}

std::vector<std::string> Played(std::size_t bound, const Steps& steps) {
    ArrivalQueue queue(bound);
    std::vector<std::uint8_t> bytes(5000, 0x42);
    for (const std::string& step : steps) {
        if (step == "q") {
            queue.PushQuiet();
        } else if (step == "e") {
            LineErrorCounts increase;
            increase.overrun = 1;
            queue.PushLineErrors(increase, Timestamp{1, 0});
        } else {
            queue.PushBytes(bytes.data(), std::stoul(step.substr(1)), Timestamp{1, 0});
        }
    }
    ArrivalBatch batch;
    queue.TakeAll(batch, ArrivalQueue::Clock::now());
    std::vector<std::string> taken;
    std::size_t queuedBytes = 0;
    for (const Arrival& arrival : batch.arrivals) {
        switch (arrival.kind) {
            case Arrival::Kind::Bytes:
                taken.push_back(Word("b", arrival.size));
                queuedBytes += arrival.size;
                break;
            case Arrival::Kind::Quiet:
                taken.push_back("q");
                break;
            case Arrival::Kind::Loss: {
                const ArrivalDetail& detail = batch.details[arrival.detail];
                taken.push_back(detail.droppedBytes > 0 ? Word("lost", detail.droppedBytes)
                                                        : Word("e", detail.lineErrors.overrun));
                break;
            }
            case Arrival::Kind::End:
            case Arrival::Kind::Failure:
                taken.push_back("?");
                break;
        }
    }
    // The bytes of the batch are those of its reads, back to back.
    EXPECT_EQ(batch.bytes.size(), queuedBytes);
    return taken;
}

TEST(ArrivalQueueTest, TheBoundDropsWhatItCannotTakeAndCountsItWhereItWouldHaveBeen) {
    // The records of the reads may take a quarter of the bound: 4000 bytes leave room for far
    // more records than these steps make; the last case's bound is reached after two records.
    const std::size_t twoRecords = 4 * 2 * sizeof(Arrival);
    const struct {
        const char* what;
        std::size_t bound;
        Steps steps;
        std::vector<std::string> taken;
    } cases[] = {
        {"up to the bound", 4000, {"b3000", "b1000"}, {"b3000", "b1000"}},
        {"a read past it is dropped whole", 4000, {"b3000", "b1500"}, {"b3000", "lost1500"}},
        {"a later read that fits is taken",
         4000,
         {"b3000", "b1500", "b900"},
         {"b3000", "lost1500", "b900"}},
        {"one loss for a run of drops", 4000, {"b3000", "b1500", "b1200"}, {"b3000", "lost2700"}},
        {"a quiet time ends the run",
         4000,
         {"b3900", "b200", "q", "b200"},
         {"b3900", "lost200", "q", "lost200"}},
        {"driver errors are a loss of their own",
         4000,
         {"b4000", "e", "b1"},
         {"b4000", "e1", "lost1"}},
        {"a read larger than the bound", 4000, {"b4001", "b4000"}, {"lost4001", "b4000"}},
        {"reads of a byte fill the records first",
         twoRecords,
         {"b1", "b1", "b1", "b1"},
         {"b1", "b1", "lost2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Played(c.bound, c.steps), c.taken) << c.what;
    }
}

TEST(ArrivalQueueTest, WhatTheLoopTookMakesRoomAgain) {
    ArrivalQueue queue(100);
    const std::vector<std::uint8_t> bytes(100, 0x42);
    ArrivalBatch batch;
    for (int round = 0; round < 3; ++round) {
        queue.PushBytes(bytes.data(), 100, Timestamp{round, 0});
        queue.TakeAll(batch, ArrivalQueue::Clock::now());
        ASSERT_EQ(batch.arrivals.size(), 1u) << round;
        EXPECT_EQ(batch.arrivals[0].kind, Arrival::Kind::Bytes) << round;
        EXPECT_EQ(batch.arrivals[0].time, (Timestamp{round, 0})) << round;
        batch.Clear();
    }
}

}  // namespace
}  // namespace veskar::cli
