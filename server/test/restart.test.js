// Redis killed and started again under a running lobby and referee: no rating and no finished
// match is lost, a match that ends while Redis is away is recorded and rated once it is back,
// and a quick match played to its end is rated only after the referee agreed.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { resultKey } from '../src/matches.js';
import { readRating } from '../src/ratings.js';
import { emptyMessage, shotMessage, Type } from '../src/wire.js';
import { Bot, startLobbyStack, stopLobbyStack, waitFor } from './support.js';

const LINE = 'scene=Game-c# score=3-1 winner=Player_1 finished=yes';
let redis, lobby, referee;

before(async () => {
    ({ redis, lobby, referee } = await startLobbyStack());
});
after(() => stopLobbyStack({ redis, lobby, referee }));

/// Two players through the quick-match queue into a started, rated match.
async function quickMatch(names) {
    const bots = await Promise.all(names.map((n) => Bot.create(lobby, n)));
    for (const bot of bots) await bot.queue();
    const found = await Promise.all(bots.map((b) => b.lobbyMessage('found', 5000)));
    await Promise.all(bots.map((b) => b.leave()));
    const [host, guest] = found[0].side === 0 ? bots : [bots[1], bots[0]];
    await host.joinById(found[0].roomId);
    await guest.joinById(found[0].roomId);
    const start = await host.lobbyMessage('start');
    guest.send(emptyMessage(Type.HELLO));
    await host.gameMessage((m) => m.type === Type.HELLO);
    host.send(emptyMessage(Type.WELCOME));
    await guest.gameMessage((m) => m.type === Type.WELCOME);
    return { host, guest, start };
}

function finish({ host, guest }) {
    for (const bot of [host, guest]) {
        bot.room.sendBytes(2, new TextEncoder().encode(`flickball-recording 1\nclosing ${LINE}\n`));
        bot.sendLobby({ t: 'result', line: LINE });
    }
}

async function decided(matchId, ms = 8000) {
    const r = redis.client();
    try {
        return await waitFor(async () => {
            const json = await r.hget(resultKey(matchId), 'json');
            return json && JSON.parse(json);
        }, ms, `the result of ${matchId}`);
    } finally {
        r.disconnect();
    }
}

test('ratings and results survive Redis being killed; a match ending while it is away is rated when it is back', async () => {
    const first = await quickMatch(['Ann', 'Bo']);
    first.host.send(shotMessage({ turn: 1, pullX: 10 }));
    await first.guest.gameMessage((m) => m.type === Type.SHOT);
    finish(first);
    const result = await decided(first.start.matchId);
    assert.deepEqual([result.verdict, result.rated], ['agreed', true]);
    const r = redis.client();
    const winner = first.host.player.playerId;
    const rated = await readRating(r, winner);
    assert.ok(rated.rating > 1500);
    r.disconnect();

    const second = await quickMatch(['Cal', 'Dee']);
    await redis.kill();  // as a crash: SIGKILL, nothing flushed on the way out
    finish(second);      // the room finishes the match while Redis is down
    await waitFor(() => second.host.lobby.some((m) => m.t === 'ended'), 3000, 'the room ending the match');
    await redis.start();

    const again = redis.client();
    try {
        assert.deepEqual(await readRating(again, winner), rated);
        assert.equal((await again.hget(resultKey(first.start.matchId), 'verdict')), 'agreed');
        const late = await decided(second.start.matchId, 15000);
        assert.deepEqual([late.verdict, late.rated, late.reports], ['agreed', true, [LINE, LINE]]);
        assert.ok((await readRating(again, second.host.player.playerId)).rating > 1500);
        assert.equal((await readRating(again, second.guest.player.playerId)).matches, 1);
    } finally {
        again.disconnect();
    }
    for (const bot of [first.host, first.guest, second.host, second.guest]) await bot.leave();
});
