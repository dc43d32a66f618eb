/*
 * Runs a store request either as a plain call, when both loops are one io_context, or as a job
 * posted to the store's loop whose callbacks are posted back to the asking loop. The posted jobs
 * capture the store's shared_ptr and the home loop, not the link, so a request under way needs
 * only the two io_contexts to outlive it. Writes return their outcomes in one batch, a load
 * returns once, and a touch returns once for each missing room.
 */
#include "relay/StoreLink.h"

#include <boost/asio/post.hpp>

namespace relay {

namespace asio = boost::asio;

StoreLink::StoreLink(asio::io_context& home, asio::io_context& storeLoop, std::shared_ptr<RoomStore> store)
    : home(home), storeLoop(storeLoop), store(std::move(store)) {}

void StoreLink::write(const std::vector<RoomChange>& changes,
                      std::function<void(const RoomKey&, RoomStore::Written)> written, std::function<void()> done) {
    if (onStoreLoop()) return store->write(changes, std::move(written), std::move(done));
    // The outcomes of one write go back together, once Redis has answered them all: one post, not one a room.
    struct Answers {
        std::vector<std::pair<RoomKey, RoomStore::Written>> outcomes;
    };
    // `changes` is copied into the job because the caller's reference may be gone when it runs.
    asio::post(storeLoop, [&home = home, store = store, changes, written = std::move(written),
                           done = std::move(done)]() mutable {
        // Filled on the store's loop and read on `home` only after the post, so it needs no lock.
        // With three outcomes, one post calls `written` three times, then `done`.
        auto answers = std::make_shared<Answers>();
        store->write(
            changes, [answers](const RoomKey& key, RoomStore::Written outcome) { answers->outcomes.emplace_back(key, outcome); },
            [&home, answers, written = std::move(written), done = std::move(done)]() mutable {
                asio::post(home, [answers, written = std::move(written), done = std::move(done)] {
                    for (const auto& [key, outcome] : answers->outcomes) written(key, outcome);
                    done();
                });
            });
    });
}

void StoreLink::load(const RoomKey& room, std::function<void(std::optional<StoredRoom>, bool)> done) {
    if (onStoreLoop()) return store->load(room, std::move(done));
    asio::post(storeLoop, [&home = home, store = store, room, done = std::move(done)]() mutable {
        store->load(room, [&home, done = std::move(done)](std::optional<StoredRoom> stored, bool answered) mutable {
            asio::post(home, [done = std::move(done), stored = std::move(stored), answered]() mutable {
                done(std::move(stored), answered);
            });
        });
    });
}

// `missing` is copied into each post, as it may be called for several rooms; nothing signals the
// end.
void StoreLink::touch(std::vector<std::pair<RoomKey, std::int64_t>> rooms, std::function<void(const RoomKey&)> missing) {
    if (onStoreLoop()) return store->touch(rooms, std::move(missing));
    asio::post(storeLoop, [&home = home, store = store, rooms = std::move(rooms), missing = std::move(missing)] {
        store->touch(rooms, [&home, missing](const RoomKey& room) {
            asio::post(home, [missing, room] { missing(room); });
        });
    });
}

}  // namespace relay
