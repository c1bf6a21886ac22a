// Two lobby processes on one Redis: players who reach different processes meet, in the queue and
// by invite; and a process killed in the middle of a match: both players resume it on the other
// process within 5 s, where it goes on from the turn it had reached and ends as a match does.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { RECORDS_STREAM } from '../src/matches.js';
import { emptyMessage, hashMessage, shotMessage, Type } from '../src/wire.js';
import { Bot, sleep, startLobbyProcess, startRedis, waitFor } from './support.js';

let redis, one, two;
before(async () => {
    redis = await startRedis();
    const env = { LOBBY_MATCH_INTERVAL_MS: '50' };
    [one, two] = await Promise.all([startLobbyProcess(redis, env), startLobbyProcess(redis, env)]);
});
after(async () => {
    await one?.kill();
    await two?.kill();
    await redis?.stop();
});

test('players on different processes meet through the shared queue', async () => {
    const a = await Bot.create(one, 'On one');
    const b = await Bot.create(two, 'On two');
    await a.queue();
    await b.queue();
    const [fa, fb] = await Promise.all([a.lobbyMessage('found', 5000), b.lobbyMessage('found', 5000)]);
    assert.equal(fa.roomId, fb.roomId);
    await Promise.all([a.leave(), b.leave()]);
    await a.joinById(fa.roomId);
    await b.joinById(fb.roomId);
    await Promise.all([a.lobbyMessage('start'), b.lobbyMessage('start')]);
    await Promise.all([a.leave(), b.leave()]);
});

async function hostOf(roomId) {
    const r = redis.client();
    try {
        const listing = JSON.parse(await r.hget('roomcaches', roomId));
        return listing.publicAddress === `127.0.0.1:${one.port}` ? one : two;
    } finally {
        r.disconnect();
    }
}

test('a process killed mid-match: both players resume on the other and the match ends as it would have', async (t) => {
    const host = await Bot.create(one, 'Host');
    const guest = await Bot.create(two, 'Guest');
    await host.invite();
    const { code } = await host.lobbyMessage('invite');
    await guest.joinById(code);  // through the other process: the invite is found all the same
    const start = await host.lobbyMessage('start');
    guest.send(emptyMessage(Type.HELLO));
    await host.gameMessage((m) => m.type === Type.HELLO);
    host.send(emptyMessage(Type.WELCOME));
    await guest.gameMessage((m) => m.type === Type.WELCOME);
    host.send(shotMessage({ turn: 1, disc: 1, pullX: 700 }));
    await guest.gameMessage((m) => m.type === Type.SHOT);
    host.send(hashMessage(1, 42n));
    guest.send(hashMessage(1, 42n));
    await host.gameMessage((m) => m.type === Type.HASH);
    await guest.gameMessage((m) => m.type === Type.HASH);

    const doomed = await hostOf(code);
    const survivor = doomed === one ? two : one;
    await sleep(100);  // the turn reached Redis
    await doomed.kill('SIGKILL');
    const killedAt = Date.now();
    await waitFor(() => host.closed !== null && guest.closed !== null, 3000, 'both connections dropped');

    host.use(survivor);
    guest.use(survivor);
    for (const bot of [host, guest]) {
        bot.game = [];
        bot.lobby = [];
    }
    await Promise.all([host.resume(start), guest.resume(start)]);
    const again = await Promise.all([host.lobbyMessage('start'), guest.lobbyMessage('start')]);
    const resumedIn = (Date.now() - killedAt) / 1000;
    assert.ok(resumedIn < 5, `resumed after ${resumedIn} s`);
    t.diagnostic(`resumed after ${resumedIn} s`);
    assert.deepEqual(again.map((s) => [s.matchId, s.side, s.turn]), [[start.matchId, 0, 2], [start.matchId, 1, 2]]);

    // The games rejoin as they do after any drop; turn 2 is still the guest's.
    guest.send(emptyMessage(Type.HELLO));
    await host.gameMessage((m) => m.type === Type.HELLO);
    host.send(emptyMessage(Type.WELCOME));
    await guest.gameMessage((m) => m.type === Type.WELCOME);
    host.send(shotMessage({ turn: 2, pullX: 1 }));
    guest.send(shotMessage({ turn: 2, disc: 3, pullX: -300 }));
    await host.gameMessage((m) => m.type === Type.SHOT);
    await sleep(100);
    assert.equal(guest.game.filter((m) => m.type === Type.SHOT).length, 0);

    const line = 'scene=Game-c# score=0-1 winner=Player_2 finished=yes';
    host.sendLobby({ t: 'result', line });
    guest.sendLobby({ t: 'result', line });
    assert.equal((await host.lobbyMessage('ended')).by, 'report');
    const r = redis.client();
    const recordOf = (fields) => JSON.parse(fields[fields.indexOf('record') + 1]);
    const record = await waitFor(async () => (await r.xrange(RECORDS_STREAM, '-', '+')).map(([, f]) => recordOf(f))
        .find((rec) => rec.matchId === start.matchId), 3000, 'the record');
    r.disconnect();
    assert.equal(record.rooms, 2);
    assert.deepEqual(record.reports, [line, line]);
    // Every input of both rooms, in order: the first room's five, the second room's three.
    assert.deepEqual(record.inputs.map((e) => e.message.slice(2, 4)), ['01', '02', '03', '05', '05', '01', '02', '03']);
    await Promise.all([host.leave(), guest.leave()]);
});

test('a process stopped on purpose hands its matches on: the players resume them on another', async () => {
    const living = one.alive() ? one : two;
    const three = await startLobbyProcess(redis, { LOBBY_MATCH_INTERVAL_MS: '50' });
    try {
        const host = await Bot.create(living, 'Host');
        const guest = await Bot.create(three, 'Guest');
        await host.invite();
        const { code } = await host.lobbyMessage('invite');
        await guest.joinById(code);
        const start = await host.lobbyMessage('start');
        guest.send(emptyMessage(Type.HELLO));
        await host.gameMessage((m) => m.type === Type.HELLO);
        host.send(emptyMessage(Type.WELCOME));
        host.send(shotMessage({ turn: 1, pullX: 5 }));
        await guest.gameMessage((m) => m.type === Type.SHOT);

        const r = redis.client();
        const listing = JSON.parse(await r.hget('roomcaches', code));
        r.disconnect();
        const stopping = listing.publicAddress === `127.0.0.1:${three.port}` ? three : living;
        const other = stopping === three ? living : three;
        await stopping.kill('SIGTERM');
        // The process may be gone before a client has read its close frame.
        for (let waited = 0; waited < 3000 && (host.closed == null || guest.closed == null); waited += 20)
            await new Promise((resolve) => setTimeout(resolve, 20));
        assert.deepEqual([host.closed, guest.closed], [4100, 4100]);
        for (const bot of [host, guest]) {
            bot.use(other);
            bot.lobby = [];
        }
        await Promise.all([host.resume(start), guest.resume(start)]);
        const again = await host.lobbyMessage('start');
        assert.deepEqual([again.matchId, again.turn], [start.matchId, 1]);
        assert.equal(host.lobby.some((m) => m.t === 'ended'), false, 'no forfeit for a process that stops');
        await Promise.all([host.leave(), guest.leave()]);
    } finally {
        await three.kill();
    }
});
