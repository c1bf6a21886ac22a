// A purchase is one store transaction: a process killed at any moment leaves the balance and the
// bought items agreeing. A child process buys teams and formations over and over in the real shop
// screens on a file-backed store until the parent kills it with SIGKILL.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "platform/harness/Harness.h"
#include "platform/store/SettingsStore.h"
#include "scenes/SceneList.h"
#include "scenes/ShopCatalogue.h"
#include "shop/ShopController.h"
#include "shop/ShopItemProperties.h"

namespace fb::test {
namespace {

constexpr int kStart = 100000;

// What the shelves hold that the store says is bought, in coins.
int spentPerKeys(const SettingsStore& s, int* bought) {
    int spent = 0;
    *bought = 0;
    for (const auto& o : shop::teams)
        if (s.getInt(key::shopTeam(o.index), 0) == 1) spent += o.price, ++*bought;
    for (const auto& o : shop::formations)
        if (s.getInt(key::shopFormation(o.index), 0) == 1) spent += o.price, ++*bought;
    return spent;
}

// Threads of this process left by the tests before it (the worker pools end theirs after a second
// without work). A thread caught inside the allocator when the child is forked leaves its lock
// held in the child, which then hangs at its first allocation: fork only once this thread is alone.
bool aloneWithin(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        size_t threads = 0;
        for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
        if (threads <= 1) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

[[noreturn]] void shopForever(const std::string& path, int readyFd) {
    try {
        registerGameScenes();
        HarnessOptions opt;
        opt.settings = std::make_unique<SettingsStore>(path);
        Harness h(std::move(opt));
        SettingsStore& s = h.settings();
        bool told = false;
        for (;;) {
            for (const char* scene : {scene::ShopTeam, scene::ShopFormation}) {
                h.loadScene(scene);
                h.step();
                for (ObjectRef r : GameObject::find("ShopController")->getComponent<ShopController>()->totalItemsForSale)
                    r->getComponent<ShopItemProperties>()->ItemSelected();
                if (!told) {
                    (void)!write(readyFd, "r", 1);
                    told = true;
                }
            }
            // Empty the shelves and refill the wallet together, so every committed state agrees.
            s.transaction([&] {
                for (const auto& o : shop::teams) s.deleteKey(key::shopTeam(o.index));
                for (const auto& o : shop::formations) s.deleteKey(key::shopFormation(o.index));
                s.setInt(key::PlayerMoney, kStart);
            });
        }
    } catch (...) {
    }
    _exit(3);
}

TEST(PurchaseCrash, AKilledShopperNeverLeavesCoinsAndItemsDisagreeing) {
    const auto dir = std::filesystem::temp_directory_path() / ("fb-purchase-crash-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "settings.db").string();
    // Paint the screens once here, so each child inherits the pictures and starts buying at once.
    registerGameScenes();
    {
        Harness warm;
        warm.loadScene(scene::ShopTeam);
        warm.loadScene(scene::ShopFormation);
    }
    std::mt19937 rng(7);
    int partial = 0;  // rounds killed with some items bought and some not
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        {
            SettingsStore s(path);
            s.deleteAll();
            s.setInt(key::PlayerMoney, kStart);
        }
        ASSERT_TRUE(aloneWithin(std::chrono::seconds(20))) << "other threads still run in this process";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            shopForever(path, fds[1]);
        }
        close(fds[1]);
        char c = 0;
        ASSERT_EQ(read(fds[0], &c, 1), 1) << "the child never started buying";
        close(fds[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";

        SettingsStore after(path);
        int bought = 0;
        const int spent = spentPerKeys(after, &bought);
        EXPECT_EQ(after.getInt(key::PlayerMoney, -1), kStart - spent) << bought << " items bought";
        if (bought > 0 && bought < static_cast<int>(shop::teams.size() + shop::formations.size())) ++partial;
    }
    EXPECT_GT(partial, 0) << "no kill landed in the middle of the purchases";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fb::test
