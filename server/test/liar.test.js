// A lying client against an honest one in a rated quick match: the room passes on only what the
// liar may send, and the referee, replaying the honest recording, keeps the made-up result from
// counting: the match is flagged, nobody's rating moves, and both reports are kept.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { resultKey } from '../src/matches.js';
import { readRating } from '../src/ratings.js';
import { emptyMessage, hashMessage, shotMessage, Type } from '../src/wire.js';
import { Bot, SERVER_DIR, startLobbyStack, stopLobbyStack, waitFor } from './support.js';

const HONEST_LINE = 'scene=Game-c# score=2-0 winner=Player_1 finished=yes';
let redis, lobby, referee;
before(async () => {
    ({ redis, lobby, referee } = await startLobbyStack());
});
after(() => stopLobbyStack({ redis, lobby, referee }));

test('a liar gains nothing: its lies are dropped and its result does not count', async () => {
    const honest = await Bot.create(lobby, 'Honest');
    const liar = await Bot.create(lobby, 'Liar');
    await honest.queue();
    await honest.lobbyMessage('queued');
    await liar.queue();  // later in the queue: side 1
    const found = await honest.lobbyMessage('found', 5000);
    await liar.lobbyMessage('found', 5000);
    await honest.leave();
    await liar.leave();
    await honest.joinById(found.roomId);
    assert.equal(found.side, 0);

    const run = promisify(execFile)(process.execPath, ['test/fixtures/liar.js', lobby.url, found.roomId, liar.player.playerId],
                                    { cwd: SERVER_DIR, env: { ...process.env, LIAR_TOKEN: liar.player.token }, timeout: 30000 });
    await honest.gameMessage((m) => m.type === Type.HELLO, 10000);
    honest.send(emptyMessage(Type.WELCOME));
    honest.send(shotMessage({ turn: 1, disc: 2, pullX: 1500 }));
    await honest.gameMessage((m) => m.type === Type.SHOT && m.turn === 2, 5000);
    honest.send(hashMessage(1, 11n));
    honest.send(shotMessage({ turn: 3, disc: 1, pullX: -800 }));
    await honest.gameMessage((m) => m.type === Type.HASH && m.turn === 3, 5000);
    honest.send(hashMessage(3, 33n));
    honest.room.sendBytes(2, new TextEncoder().encode(`flickball-recording 1\nclosing ${HONEST_LINE}\n`));
    honest.sendLobby({ t: 'result', line: HONEST_LINE });

    const { stdout } = await run;
    const seen = JSON.parse(stdout);
    assert.equal(seen.closed, null, 'a few bad messages are dropped, not yet punished');

    // Of all the liar sent, the honest game got only what a player on side 1 may send.
    assert.deepEqual(honest.game.map((m) => [m.type, m.turn, m.pullX]),
                     [[Type.HELLO, undefined, undefined], [Type.HASH, 1, undefined], [Type.SHOT, 2, 100], [Type.HASH, 3, undefined]]);

    const r = redis.client();
    try {
        const result = await waitFor(async () => JSON.parse((await r.hget(resultKey(found.matchId), 'json')) || 'null'),
                                     8000, 'the referee');
        assert.deepEqual([result.verdict, result.rated, result.reason], ['flagged', false, 'the players reported different results']);
        assert.equal(result.reports[0], HONEST_LINE);
        assert.notEqual(result.reports[1], HONEST_LINE);
        assert.deepEqual(result.hashes, { agreed: 0, disagreed: 2 });
        for (const bot of [honest, liar]) assert.equal((await readRating(r, bot.player.playerId)).matches, 0);
    } finally {
        r.disconnect();
    }
    await honest.leave();
});
