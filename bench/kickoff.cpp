// How often a full-power shot straight from the kick-off scores, for each formation kicking off
// against each formation defending: the player's flick of each front unit at the ball (at a
// spread of aims a hand gives, kickoff::straightAims) and the computer's own kick-off shot at
// EASY, NORMAL and HARD over seeds. Prints one table per kick-off taker, cells in per cent.
//
//   ./build/release/bench_kickoff [--seeds N] [--team ID]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pieces/FormationManager.h"
#include "platform/services/Log.h"
#include "tests/support/KickOff.h"

namespace {

using fb::CpuLevel;
using fb::FormationManager;
namespace ko = fb::kickoff;

struct Cell {
    int goals = 0, ownGoals = 0, ruledOut = 0, tries = 0;
    void add(ko::Outcome o) {
        ++tries;
        if (o == ko::Outcome::Goal) ++goals;
        if (o == ko::Outcome::OwnGoal) ++ownGoals;
        if (o == ko::Outcome::RuledOut) ++ruledOut;
    }
    void add(const Cell& c) {
        goals += c.goals;
        ownGoals += c.ownGoals;
        ruledOut += c.ruledOut;
        tries += c.tries;
    }
};

// Cells in per cent of the kick-off's tries that scored; with `withoutRule`, the ones that went in
// straight and were ruled out count too: what the same shots scored before the kick-off rule.
void printTable(const std::string& title, Cell cells[5][5], bool withoutRule = false) {
    auto scored = [withoutRule](const Cell& c) { return c.goals + (withoutRule ? c.ruledOut : 0); };
    std::printf("\n%s\n\n| kicks off \\ defends |", title.c_str());
    for (int d = 0; d < 5; ++d) std::printf(" %s |", FormationManager::getFormationString(d).c_str());
    std::printf(" all |\n|---|");
    for (int d = 0; d <= 5; ++d) std::printf("---|");
    std::printf("\n");
    Cell total;
    for (int k = 0; k < 5; ++k) {
        Cell row;
        std::printf("| %s |", FormationManager::getFormationString(k).c_str());
        for (int d = 0; d < 5; ++d) {
            const Cell& c = cells[k][d];
            std::printf(" %d%% |", c.tries ? 100 * scored(c) / c.tries : 0);
            row.add(c);
        }
        std::printf(" %d%% |\n", row.tries ? 100 * scored(row) / row.tries : 0);
        total.add(row);
    }
    std::printf("\nall: %d goals in %d tries (%.1f%%), %d own goals, %d went in straight and were ruled out\n",
                total.goals, total.tries, total.tries ? 100.0 * total.goals / total.tries : 0.0, total.ownGoals,
                total.ruledOut);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 10, team = ko::kDefaultTeam;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) seeds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--team") && i + 1 < argc) team = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--seeds N] [--team ID]\n", argv[0]);
            return 2;
        }
    }
    fb::Log::setEnabled(false);
    std::printf("Kick-off shots at full power, both sides team %d; %d seeds for the computer.\n", team, seeds);

    Cell human[5][5];
    for (int k = 0; k < 5; ++k)
        for (int d = 0; d < 5; ++d)
            for (int unit : ko::frontUnits(k))
                for (float aim : ko::straightAims())
                    human[k][d].add(ko::humanFlick({k, d, team, 1}, unit, aim));
    printTable("Player's flick of a front unit straight at the ball (aims -2..2 degrees)", human);
    printTable("The same flicks, a straight goal counted (as without the kick-off rule)", human, true);

    for (CpuLevel level : {CpuLevel::Easy, CpuLevel::Normal, CpuLevel::Hard}) {
        Cell cpu[5][5];
        for (int k = 0; k < 5; ++k)
            for (int d = 0; d < 5; ++d)
                for (int s = 1; s <= seeds; ++s)
                    cpu[k][d].add(ko::computerShot({k, d, team, static_cast<uint32_t>(s)}, level));
        printTable(std::string("Computer's kick-off shot at ") + fb::cpuLevelName(level), cpu);
        printTable(std::string("The same shots at ") + fb::cpuLevelName(level) +
                       ", a straight goal counted (HARD still plans by the rule)",
                   cpu, true);
    }
    return 0;
}
