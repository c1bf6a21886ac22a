// The win reward is paid exactly once whatever file write a kill lands on: a child process plays
// the end of a won match and the way back to the menu, and dies at its n-th write to the settings
// file (n = 1, 2, ... until a run gets through). The file it leaves must always agree with itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "match/GlobalGameManager.h"
#include "names/SceneNames.h"
#include "names/SettingsKeys.h"
#include "names/Tags.h"
#include "platform/harness/Harness.h"
#include "platform/store/SettingsStore.h"
#include "scenes/SceneList.h"

namespace fb::test {
namespace {

namespace fs = std::filesystem;
using G = GlobalGameManager;

// A VFS over the default one that kills the process at its n-th write or sync.
int killAt = 0;
// Counts only while killAt is above zero, so writes made before playToTheMenu sets it don't shift
// the numbering.
int writesSeen = 0;
sqlite3_vfs* realVfs = nullptr;

// SQLite hands every method a plain sqlite3_file*, so base must stay the first member for the cast
// in real() to hold.
struct KillFile {
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<KillFile*>(f)->real; }

// Called before the write is passed on, so with n = 3 two writes reach the real file and the third
// doesn't. SIGKILL can't be caught, so no destructor or rollback runs in the child.
void countWrite() {
    if (killAt > 0 && ++writesSeen >= killAt) raise(SIGKILL);
}

int kClose(sqlite3_file* f) {
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int kRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int kWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    countWrite();
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
// Truncating counts as a write too, since it changes what a later open finds on disk.
int kTruncate(sqlite3_file* f, sqlite3_int64 s) {
    countWrite();
    return real(f)->pMethods->xTruncate(real(f), s);
}
int kSync(sqlite3_file* f, int flags) {
    countWrite();
    return real(f)->pMethods->xSync(real(f), flags);
}
int kFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int kLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int kUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int kCheck(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int kControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int kSector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int kDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int kShmMap(sqlite3_file* f, int p, int s, int e, void volatile** m) { return real(f)->pMethods->xShmMap(real(f), p, s, e, m); }
int kShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void kShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int kShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int kFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int kUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 tells
// SQLite that the shared memory and fetch entries are present.
const sqlite3_io_methods kMethods = {3,       kClose,   kRead,    kWrite,  kTruncate, kSync,      kFileSize,
                                     kLock,   kUnlock,  kCheck,   kControl, kSector,  kDevice,    kShmMap,
                                     kShmLock, kShmBarrier, kShmUnmap, kFetch, kUnfetch};

// The real file's own structure lies directly behind the KillFile, in the room szOsFile reserves.
// The real xOpen gets realVfs, because the copy's pAppData is cleared. If the open leaves no
// methods, pMethods stays null here too, which tells SQLite not to call xClose.
int kOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* kf = reinterpret_cast<KillFile*>(f);
    kf->real = reinterpret_cast<sqlite3_file*>(kf + 1);
    const int rc = realVfs->xOpen(realVfs, name, kf->real, flags, outFlags);
    kf->base.pMethods = kf->real->pMethods ? &kMethods : nullptr;
    return rc;
}

// Has static lifetime because SQLite keeps the pointer after registration.
sqlite3_vfs killVfs;

// Copying the default VFS keeps all its other functions; only opening is replaced. It has to be
// looked up before the new one is registered as default, or realVfs would be the wrapper itself.
void installKillVfs() {
    realVfs = sqlite3_vfs_find(nullptr);
    killVfs = *realVfs;
    killVfs.zName = "kill-at-write";
    killVfs.szOsFile = static_cast<int>(sizeof(KillFile)) + realVfs->szOsFile;
    killVfs.xOpen = kOpen;
    killVfs.pAppData = nullptr;
    sqlite3_vfs_register(&killVfs, 1);
}

// In the child: a won match, its end panel's menu button, and the menu that reloads to show the coins.
[[noreturn]] void playToTheMenu(const std::string& path, int n) {
    // Must come before the store is opened, as a VFS only affects files opened through it.
    // Installed in the child alone, so the parent reads the results through the ordinary one.
    installKillVfs();
    registerGameScenes();
    {
        HarnessOptions o;
        o.settings = std::make_unique<SettingsStore>(path);
        Harness h(std::move(o));
        h.loadScene(scene::Game);
        h.step(2);
        G::playerGoals = 2;
        G::opponentGoals = 1;
        auto* controller = GameObject::findWithTag(tag::GameController)->getComponent<G>();
        // Armed only once the match is loaded, so write 1 is the first one from the finish
        // onwards.
        killAt = n;
        controller->manageGameFinishState();
        h.step(1);
        h.tap(h.screenOf(controller->menuBtn.get()->transform().position()));
        h.stepSeconds(1.5);
        if (h.engine().activeSceneName() != scene::Menu) _exit(3);
    }
    // Leaves without returning into the forked copy of the test runner. The harness is already
    // destroyed by the block's end, so writes made while closing count as well.
    _exit(0);
}

fs::path freshDir() {
    std::random_device rd;
    const fs::path d = fs::temp_directory_path() / ("fb-reward-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(d);
    return d;
}

TEST(RewardKill, TheWinRewardIsPaidOnceWhateverWriteAKillLandsOn) {
    const fs::path dir = freshDir();
    int n = 1;
    bool finished = false;
    // Each n has its own file, so no run sees an earlier one's money. The increment also follows
    // the finishing run, leaving n one past it.
    for (; n <= 80 && !finished; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        const std::string path = (dir / ("settings-" + std::to_string(n) + ".db")).string();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) playToTheMenu(path, n);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A normal exit means the run made fewer than n writes, so there are no later kill points
        // to try.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the child's run went wrong";
            finished = true;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        // Whatever was committed agrees: every recorded win is paid, or still due, never both.
        SettingsStore store(path);
        const int wins = store.getInt(key::PlayerWins), money = store.getInt(key::PlayerMoney),
                  due = store.getInt(key::MustReward);
        EXPECT_LE(wins, 1);
        // With a win worth 20: nothing recorded gives 0 = 0, recorded but due gives 0 + 20 = 20,
        // and paid gives 20 + 0 = 20. Paid with the flag still set would give 40 against 20.
        EXPECT_EQ(money + 20 * due, 20 * wins) << "wins " << wins << " money " << money << " due " << due;
        if (finished) {
            // The equation also holds when nothing was recorded, so the complete run must show the
            // win and its payment.
            EXPECT_EQ(wins, 1);
            EXPECT_EQ(money, 20);
            EXPECT_EQ(due, 0);
        }
    }
    EXPECT_TRUE(finished) << "the run never got through its writes";
    // The smallest passing value is 6: the run with n = 5 got through, after four that were
    // killed.
    EXPECT_GT(n, 5) << "too few writes to have tested anything";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace fb::test
