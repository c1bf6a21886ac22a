// Quick match and invites: the pairing rule on its own, then the queue and the invite codes on an
// in-process lobby whose widening and expiry are short.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { readConfig } from '../src/config.js';
import { pairTickets, ratingWindow } from '../src/matchmaking.js';
import { ratingKey } from '../src/ratings.js';
import { CODE_ALPHABET } from '../src/rooms/MatchRoom.js';
import { bootLobby } from './inprocess.js';
import { Bot, sleep, startRedis, waitFor } from './support.js';

describe('pairing', () => {
    const config = readConfig({});  // the real defaults: ±100 widening to ±400 over 30 s
    const t = (playerId, rating, waited) => ({ playerId, rating, since: 100000 - waited * 1000 });
    const names = (pairs) => pairs.map((p) => p.map((x) => x.playerId).sort().join('+')).sort();

    test('the window widens evenly from ±100 to ±400 over 30 s and stays there', () => {
        assert.deepEqual([0, 15, 30, 90].map((s) => ratingWindow(s * 1000, config)), [100, 250, 400, 400]);
    });

    const cases = [
        // [what, tickets, pairs]
        ['two new players 100 apart meet', [t('a', 1500, 0), t('b', 1600, 0)], ['a+b']],
        ['two new players 101 apart wait', [t('a', 1500, 0), t('b', 1601, 0)], []],
        ['after 15 s both accept 250', [t('a', 1500, 15), t('b', 1750, 15)], ['a+b']],
        ['a new player is not thrown to one who waited long', [t('old', 1500, 30), t('new', 1800, 0)], []],
        ['after 30 s, 400 apart', [t('a', 1500, 30), t('b', 1900, 31)], ['a+b']],
        ['never more than 400', [t('a', 1500, 300), t('b', 1901, 300)], []],
        ['the longest waiting picks the nearest', [t('a', 1500, 20), t('b', 1560, 1), t('c', 1520, 0), t('d', 1590, 0)], ['a+c', 'b+d']],
        ['one player is never paired with itself', [t('a', 1500, 5), { ...t('a', 1500, 1) }], []],
    ];
    for (const [what, tickets, pairs] of cases) {
        test(what, () => assert.deepEqual(names(pairTickets(tickets, 100000, config)), pairs));
    }
});

let redis, lobby;
before(async () => {
    redis = await startRedis();
    lobby = await bootLobby(redis, {
        LOBBY_QUEUE_WIDEN_SECONDS: '2', LOBBY_MATCH_INTERVAL_MS: '50', LOBBY_INVITE_SECONDS: '1.5',
    });
});
after(async () => {
    await lobby?.close();
    await redis?.stop();
});

async function rated(name, rating) {
    const bot = await Bot.create(lobby, name);
    await lobby.services.redis.hset(ratingKey(bot.player.playerId), { rating, rd: 80, vol: 0.06, matches: 20 });
    return bot;
}

describe('quick match', () => {
    test('two players of one strength meet at once and both reach the match room', async () => {
        const a = await rated('Ada', 1500);
        const b = await rated('Ben', 1550);
        await a.queue();
        await b.queue();
        const [fa, fb] = await Promise.all([a.lobbyMessage('found', 3000), b.lobbyMessage('found', 3000)]);
        assert.equal(fa.roomId, fb.roomId);
        assert.deepEqual([fa.side, fb.side].sort(), [0, 1]);
        assert.deepEqual(fa.opponent, { name: 'Ben', rating: 1550 });
        await a.leave();
        await b.leave();
        await a.joinById(fa.roomId);
        await b.joinById(fb.roomId);
        const start = await a.lobbyMessage('start');
        assert.equal(start.rated, true);
        assert.deepEqual(start.players.map((p) => p.name), fa.side === 0 ? ['Ada', 'Ben'] : ['Ben', 'Ada']);
        await a.leave();
        await b.leave();
    });

    test('players 300 apart wait, see the window widen, and meet once it reaches them', async () => {
        const a = await rated('Cy', 1200);
        const b = await rated('Di', 1500);
        const started = Date.now();
        await a.queue();
        await b.queue();
        const found = await a.lobbyMessage('found', 5000);
        const waited = (Date.now() - started) / 1000;
        // ±100 widening to ±400 over 2 s reaches 300 after 1.33 s.
        assert.ok(waited > 1.2, `met after ${waited} s`);
        assert.ok(a.lobby.some((m) => m.t === 'waiting' && m.window > 100 && m.window < 400), 'the wait was shown');
        assert.ok(found.roomId);
        await a.leave();
        await b.leave();
    });

    test('cancelling leaves the queue: nobody is paired with a player who left', async () => {
        const a = await rated('Ed', 2500);
        await a.queue();
        await a.lobbyMessage('queued');
        a.sendLobby({ t: 'cancel' });
        await waitFor(() => a.closed !== null, 2000, 'the queue room closing');
        const b = await rated('Flo', 2500);
        await b.queue();
        await sleep(600);
        assert.equal(b.lobby.some((m) => m.t === 'found'), false);
        await waitFor(async () => (await lobby.services.redis.zscore('lobby:queue', a.player.playerId)) === null, 1000, 'the ticket gone');
        await b.leave();
    });

    test('queueing again from a second connection takes the wait over', async () => {
        const first = await rated('Gil', 3100);
        await first.queue();
        await first.lobbyMessage('queued');
        const second = new Bot(lobby.ws, first.player);
        await second.queue();
        await first.lobbyMessage('superseded', 3000);
        await waitFor(() => first.closed !== null, 2000, 'the first queue room closing');
        await sleep(1200);
        assert.equal(second.closed, null);
        assert.ok(second.lobby.filter((m) => m.t === 'waiting').length >= 1);
        await second.leave();
    });

    test('a player paired into a match that never came is put back, its wait kept', async () => {
        const a = await rated('Hana', 3400);
        await a.queue();
        const { rating } = await a.lobbyMessage('queued');
        assert.equal(rating, 3400);
        const since = Number(await lobby.services.redis.hget(`lobby:ticket:${a.player.playerId}`, 'since'));
        // As the matcher takes a ticket, with no match to follow.
        await lobby.services.redis.multi().del(`lobby:ticket:${a.player.playerId}`).zrem('lobby:queue', a.player.playerId).exec();
        await waitFor(async () => (await lobby.services.redis.zscore('lobby:queue', a.player.playerId)) !== null, 8000, 'back in the queue');
        assert.equal(Number(await lobby.services.redis.hget(`lobby:ticket:${a.player.playerId}`, 'since')), since);
        assert.equal(a.closed, null);
        await a.leave();
    });
});

describe('invites', () => {
    test('a code of six characters without look-alikes lets the friend in', async () => {
        const host = await Bot.create(lobby, 'Gus');
        const friend = await Bot.create(lobby, 'Hal');
        await host.invite();
        const { code, expiresIn } = await host.lobbyMessage('invite');
        assert.match(code, new RegExp(`^[${CODE_ALPHABET}]{6}$`));
        assert.doesNotMatch(code, /[01OIL]/);
        assert.ok(expiresIn > 0 && expiresIn <= 2);
        await friend.joinById(code);
        const start = await friend.lobbyMessage('start');
        assert.deepEqual([start.side, start.rated], [1, false]);
        // Used up: nobody else comes in.
        const third = await Bot.create(lobby, 'Ivy');
        await assert.rejects(third.joinById(code));
        await host.leave();
        await friend.leave();
    });

    test('a code expires: its host is told and the friend is turned away', async () => {
        const host = await Bot.create(lobby, 'Jo');
        await host.invite();
        const { code } = await host.lobbyMessage('invite');
        const expired = await host.lobbyMessage('expired', 4000);
        assert.equal(expired.code, code);
        await waitFor(() => host.closed !== null, 2000, 'the host disconnected');
        const late = await Bot.create(lobby, 'Kim');
        await assert.rejects(late.joinById(code));
        assert.equal(await lobby.services.redis.exists(`lobby:invite:${code}`), 0);
    });
});
