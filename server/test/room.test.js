// The match room's rules, on an in-process lobby (Colyseus's testing tools) with short clocks:
// turn order, the shot clock, reactions, the grace away and the forfeit after it, a newer
// connection taking a side over, and the record a finished match leaves for the referee.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { matchMaker } from '@colyseus/core';

import { RECORDS_STREAM } from '../src/matches.js';
import { emptyMessage, hashMessage, PROTOCOL_VERSION, reactionMessage, shotMessage, Type } from '../src/wire.js';
import { bootLobby } from './inprocess.js';
import { Bot, sleep, startRedis, waitFor } from './support.js';

const SHOT_CLOCK = 0.4, MARGIN = 0.1, FORFEIT = 1.0;
let redis, lobby;

before(async () => {
    redis = await startRedis();
    lobby = await bootLobby(redis, {
        LOBBY_SHOT_CLOCK_SECONDS: String(SHOT_CLOCK), LOBBY_CLOCK_MARGIN_SECONDS: String(MARGIN),
        LOBBY_SETTLE_SECONDS: '0.3', LOBBY_FORFEIT_SECONDS: String(FORFEIT), LOBBY_REPORT_SECONDS: '1',
        LOBBY_REACTION_BURST: '3', LOBBY_REACTIONS_PER_SECOND: '0.5',
    });
});
after(async () => {
    await lobby?.close();
    await redis?.stop();
});

/// Two players in an invited match, through HELLO and WELCOME: turn 1 is side 0's.
async function startedMatch() {
    const host = await Bot.create(lobby, 'Host');
    const guest = await Bot.create(lobby, 'Guest');
    await host.invite();
    const { code } = await host.lobbyMessage('invite');
    await guest.joinById(code);
    const start = await guest.lobbyMessage('start');
    guest.send(emptyMessage(Type.HELLO));
    await host.gameMessage((m) => m.type === Type.HELLO);
    // The room's clock starts once it passes WELCOME on: no earlier than this.
    const welcomed = Date.now();
    host.send(emptyMessage(Type.WELCOME));
    await guest.gameMessage((m) => m.type === Type.WELCOME);
    return { host, guest, start, room: lobby.room(code), welcomed };
}

// A message's version and type bytes as the record's hex shows them.
const hexHeader = (type) => [PROTOCOL_VERSION, type].map((b) => b.toString(16).padStart(2, '0')).join('');
const count = (bot, type) => bot.game.filter((m) => m.type === type).length;
const shots = (bot) => bot.game.filter((m) => m.type === Type.SHOT).map((m) => `${m.turn}/${m.disc}/${m.pullX}`);

// Sends each step's message, then gives the room time to read them all.
async function sendAll(steps) {
    for (const [bot, bytes] of steps) bot.send(bytes);
    await sleep(150);
}

describe('turns', () => {
    test('only the mover of the current turn may shoot, once, within the rules', async () => {
        const { host, guest, room } = await startedMatch();
        const cases = [
            [guest, shotMessage({ turn: 1, disc: 0, pullX: 100 })],   // not the guest's turn
            [host, shotMessage({ turn: 2, disc: 0, pullX: 100 })],    // a turn not yet come
            [host, shotMessage({ turn: 1, disc: 5, pullX: 100 })],    // no sixth disc
            [host, shotMessage({ turn: 1, disc: 1, pullX: 3073 })],   // one unit longer than the longest pull
            [host, shotMessage({ turn: 1, disc: 1, pullX: 2173, pullY: 2173 })],  // 3073.1 long, each side within
            [host, shotMessage({ turn: 1, disc: 4, pullX: 3072 })],   // the longest pull: played
            [host, shotMessage({ turn: 1, disc: 2, pullX: 10 })],     // the turn was played
        ];
        await sendAll(cases);
        assert.deepEqual(shots(guest), ['1/4/3072']);
        assert.deepEqual(shots(host), []);

        // Both hashes of turn 1 pass; the guest plays turn 2, the host may not.
        host.send(hashMessage(1, 77n));
        guest.send(hashMessage(1, 77n));
        host.send(shotMessage({ turn: 2, disc: 0, pullX: 5 }));
        guest.send(shotMessage({ turn: 2, disc: 3, pullX: -7 }));
        await host.gameMessage((m) => m.type === Type.SHOT);
        await sleep(100);
        assert.deepEqual(shots(host), ['2/3/-7']);
        assert.deepEqual(shots(guest), ['1/4/3072']);
        assert.equal(count(host, Type.HASH), 1);
        assert.equal(count(guest, Type.HASH), 1);
        assert.equal(room.turn, 2);
        await host.leave();
        await guest.leave();
    });

    test('the next mover may shoot before the hashes of the last turn came', async () => {
        const { host, guest } = await startedMatch();
        host.send(shotMessage({ turn: 1, pullX: 1 }));
        await guest.gameMessage((m) => m.type === Type.SHOT && m.turn === 1);
        guest.send(shotMessage({ turn: 2, disc: 1, pullX: 2 }));
        await host.gameMessage((m) => m.type === Type.SHOT && m.turn === 2);
        host.send(shotMessage({ turn: 3, disc: 2, pullX: 3 }));
        await guest.gameMessage((m) => m.type === Type.SHOT && m.turn === 3);
        assert.deepEqual(shots(guest), ['1/0/1', '3/2/3']);
        assert.deepEqual(shots(host), ['2/1/2']);
        await host.leave();
        await guest.leave();
    });

    test('a mover who stalls past the shot clock and its margin is timed out by the room', async () => {
        const { host, guest, room, welcomed } = await startedMatch();
        const timeout = await guest.gameMessage((m) => m.type === Type.TIMEOUT, 3000);
        // From before the clock started (on a loaded machine the match takes a while to start).
        const waited = (Date.now() - welcomed) / 1000;
        assert.equal(timeout.turn, 1);
        assert.ok(waited >= SHOT_CLOCK + MARGIN - 0.05, `timed out after ${waited} s`);
        await host.gameMessage((m) => m.type === Type.TIMEOUT);  // the mover is told too
        // Its shot of the lost turn comes too late; the turn is the guest's now.
        host.send(shotMessage({ turn: 1, pullX: 1 }));
        guest.send(hashMessage(1, 5n));
        guest.send(shotMessage({ turn: 2, pullX: 2 }));
        await host.gameMessage((m) => m.type === Type.SHOT);
        await sleep(100);
        assert.deepEqual(shots(guest), []);
        assert.deepEqual(shots(host), ['2/0/2']);
        assert.equal(room.turn, 2);
        await host.leave();
        await guest.leave();
    });

    test('the clock waits for WELCOME: nothing is timed out before the match started', async () => {
        const host = await Bot.create(lobby, 'Slow host');
        const guest = await Bot.create(lobby, 'Guest');
        await host.invite();
        const { code } = await host.lobbyMessage('invite');
        await guest.joinById(code);
        await guest.lobbyMessage('start');
        host.send(shotMessage({ turn: 1, pullX: 1 }));  // before WELCOME: dropped
        await sleep((SHOT_CLOCK + MARGIN) * 1000 + 300);
        assert.equal(count(guest, Type.TIMEOUT), 0);
        assert.equal(count(guest, Type.SHOT), 0);
        await host.leave();
        await guest.leave();
    });
});

test('reactions pass at the rate limit and no faster', async () => {
    const { host, guest } = await startedMatch();
    for (let i = 0; i < 10; ++i) host.send(reactionMessage(i));
    await sleep(300);
    assert.deepEqual(guest.game.filter((m) => m.type === Type.REACTION).map((m) => m.reaction), [0, 1, 2]);
    await host.leave();
    await guest.leave();
});

describe('away and back', () => {
    test('a player back within the grace goes on, and gets what was sent while away', async () => {
        const { host, guest } = await startedMatch();
        await guest.room.leave(false);  // the connection drops, not a choice to leave
        const away = await host.lobbyMessage('opponent');
        assert.equal(away.state, 'away');
        host.send(shotMessage({ turn: 1, disc: 2, pullX: 9 }));
        await sleep(100);
        guest.game = [];
        await guest.reconnect();
        await guest.gameMessage((m) => m.type === Type.SHOT);
        assert.deepEqual(shots(guest), ['1/2/9']);
        await waitFor(() => host.lobby.some((m) => m.t === 'opponent' && m.state === 'back'), 2000, 'back');
        await sleep(FORFEIT * 1000 + 200);
        assert.equal(host.lobby.some((m) => m.t === 'ended'), false, 'no forfeit once back');
        await host.leave();
        await guest.leave();
    });

    test('a player away past the grace loses by forfeit, and the forfeit goes to the referee', async () => {
        const { host, guest, start } = await startedMatch();
        await guest.room.leave(false);
        const ended = await host.lobbyMessage('ended', FORFEIT * 1000 + 3000);
        assert.equal(ended.by, 'forfeit');
        assert.equal(ended.loser, 1);
        await assert.rejects(guest.reconnect());  // too late
        const record = await waitFor(() => findRecord(start.matchId), 3000, 'the record');
        assert.deepEqual(record.end, { by: 'forfeit', loser: 1, reason: 'away too long' });
        await host.leave();
    });

    test('leaving on purpose is a forfeit at once', async () => {
        const { host, guest } = await startedMatch();
        await host.leave();
        const ended = await guest.lobbyMessage('ended', 2000);
        assert.deepEqual([ended.by, ended.loser], ['forfeit', 0]);
        await guest.leave();
    });

    test('the same player joining from a newer connection takes the side over', async () => {
        const { host, guest, start } = await startedMatch();
        const again = new Bot(lobby.ws, guest.player);
        await again.joinById(lobby.room(start.matchId) ? start.matchId : guest.room.roomId);
        await guest.gameMessage((m) => m.type === Type.SUPERSEDED);
        await waitFor(() => guest.closed !== null, 2000, 'the old connection closed');
        host.send(shotMessage({ turn: 1, pullX: 4 }));
        await again.gameMessage((m) => m.type === Type.SHOT);
        await sleep(FORFEIT * 1000 + 200);
        assert.equal(host.lobby.some((m) => m.t === 'ended'), false, 'taking over is no forfeit');
        await host.leave();
        await again.leave();
    });

    test('a stranger cannot join a started match', async () => {
        const { host, guest } = await startedMatch();
        const stranger = await Bot.create(lobby, 'Stranger');
        await assert.rejects(stranger.joinById(guest.room.roomId), /not yours/);
        await host.leave();
        await guest.leave();
    });
});

test('no search for an open match finds a quick match\'s room', async () => {
    const players = [await Bot.create(lobby, 'P'), await Bot.create(lobby, 'Q')]
        .map((b) => ({ playerId: b.player.playerId, name: b.player.name, rating: 1500 }));
    const { matchId, claim } = await lobby.services.matches.create('quick', true, players);
    const listing = await matchMaker.createRoom('match', { matchId, claim });
    const stranger = await Bot.create(lobby, 'Stranger');
    await assert.rejects(stranger.client.join('match', stranger.options()), /no rooms found/);
    await lobby.room(listing.roomId).disconnect();
});

async function findRecord(matchId) {
    const r = redis.client();
    try {
        const entries = await r.xrange(RECORDS_STREAM, '-', '+');
        for (const [, fields] of entries) {
            const i = fields.indexOf('record');
            const record = JSON.parse(fields[i + 1]);
            if (record.matchId === matchId) return { ...record, fields };
        }
        return null;
    } finally {
        r.disconnect();
    }
}

test('both closing lines end the match; its record holds the inputs, the reports and the recordings', async () => {
    const { host, guest, start } = await startedMatch();
    host.send(shotMessage({ turn: 1, disc: 1, pullX: 50 }));
    host.send(hashMessage(1, 9n));
    guest.send(hashMessage(1, 9n));
    guest.send(shotMessage({ turn: 2, disc: 0, pullX: -50 }));
    await host.gameMessage((m) => m.type === Type.SHOT);
    const line = 'scene=Game-c# score=1-0 winner=Player_1 finished=yes';
    host.room.sendBytes(2, new TextEncoder().encode('flickball-recording 1\n'));
    host.sendLobby({ t: 'result', line });
    guest.sendLobby({ t: 'result', line });
    const ended = await host.lobbyMessage('ended');
    assert.equal(ended.by, 'report');
    const record = await waitFor(() => findRecord(start.matchId), 3000, 'the record');
    assert.deepEqual(record.reports, [line, line]);
    assert.deepEqual(record.hashes, { agreed: 1, disagreed: 0 });
    assert.deepEqual(record.inputs.map((e) => [e.from, e.message.slice(0, 4)]),
                     [[1, 1], [0, 2], [0, 3], [0, 5], [1, 5], [1, 3]].map(([from, type]) => [from, hexHeader(type)]));
    assert.ok(record.fields.includes('recording0'));
    assert.ok(!record.fields.includes('recording1'));
    await host.leave();
    await guest.leave();
});
