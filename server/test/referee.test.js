// The referee on records as rooms write them: agreement rates the match with its result in one
// go, any disagreement leaves it unrated and flagged with both reports kept, a forfeit is rated as
// the room decided it, a replay is cut at its time limit, and a record is decided once however
// often it is handed out. Replays run a stand-in for the game, and the game itself when built.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { readRefereeConfig } from '../src/config.js';
import { MatchStore, resultKey } from '../src/matches.js';
import { readRating } from '../src/ratings.js';
import { ensureGroup, judge, refereeOnce, scoreOf, settle } from '../src/referee.js';
import { SERVER_DIR, startRedis } from './support.js';

const FAKE_GAME = join(SERVER_DIR, 'test/fixtures/fake-game.js');
const REAL_GAME = ['../build/release/flickball', '../build/asan/flickball'].map((p) => join(SERVER_DIR, '..', p.slice(3)))
    .find((p) => existsSync(p));

let redis, r, store;
const config = (extra = {}) => ({ ...readRefereeConfig({ REFEREE_GAME: FAKE_GAME, REFEREE_TIME_LIMIT_SECONDS: '2' }), ...extra });

before(async () => {
    redis = await startRedis();
    r = redis.client();
    store = new MatchStore(r);
    await ensureGroup(r);
});
after(async () => {
    r?.disconnect();
    await redis?.stop();
});

let next = 0;
function players() {
    next += 1;
    return [{ playerId: `p${next}a`, name: 'A', rating: 1500 }, { playerId: `p${next}b`, name: 'B', rating: 1500 }];
}
function record(over = {}) {
    return {
        matchId: `m${++next}`, kind: 'quick', rated: true, players: players(), rooms: 1,
        end: { by: 'report', loser: null, reason: '' }, reports: [WIN, WIN], hashes: { agreed: 3, disagreed: 0 }, inputs: [],
        ...over,
    };
}
const WIN = 'scene=Game-c# score=2-1 winner=Player_1 finished=yes player1=goals:2 player2=goals:1';
const LOSS = 'scene=Game-c# score=1-2 winner=Player_2 finished=yes player1=goals:1 player2=goals:2';
const recording = (line) => `flickball-recording 1\nclosing ${line}\n`;

test('the closing line tells the score of a finished match only', () => {
    assert.deepEqual(scoreOf(WIN), [2, 1]);
    assert.equal(scoreOf('scene=Game-c# score=2-1 finished=no'), null);
    assert.equal(scoreOf('scene=Menu-c#'), null);
    assert.equal(scoreOf(null), null);
});

describe('judging', () => {
    const cases = [
        // [what, record fields, recordings, verdict, winner, reason]
        ['both lines and the replay agree', {}, [recording(WIN), null], 'agreed', 0, undefined],
        ['both recordings replay to the lines', { reports: [LOSS, LOSS] }, [recording(LOSS), recording(LOSS)], 'agreed', 1, undefined],
        ['a draw', { reports: ['score=1-1 finished=yes', 'score=1-1 finished=yes'] },
            [recording('score=1-1 finished=yes'), null], 'agreed', null, undefined],
        ['the players report different results', { reports: [WIN, LOSS] }, [recording(WIN), recording(LOSS)],
            'flagged', null, 'the players reported different results'],
        ['both report a result the replay does not reach', { reports: [WIN, WIN] }, [recording(LOSS), null],
            'flagged', null, 'a replay ends otherwise than reported'],
        ['one recording was doctored', { reports: [WIN, WIN] }, [recording(WIN), recording(LOSS)],
            'flagged', null, 'a replay ends otherwise than reported'],
        ['a player sent no line', { reports: [WIN, null] }, [recording(WIN), null], 'flagged', null, 'a player sent no closing line'],
        ['nothing to replay', {}, [null, null], 'flagged', null, 'no recording to replay'],
        ['a replay that fails', {}, [recording('crash'), null], 'flagged', null, 'the replay failed (exit 3)'],
        ['a forfeit is the room\'s verdict', { end: { by: 'forfeit', loser: 0, reason: 'away too long' }, reports: [null, null] },
            [null, null], 'forfeit', 1, 'away too long'],
        ['an abandoned match', { end: { by: 'abandoned', loser: null, reason: 'too long' } }, [null, null], 'abandoned', null, 'too long'],
    ];
    for (const [what, fields, recordings, verdict, winner, reason] of cases) {
        test(what, async () => {
            const d = await judge(record(fields), recordings, config());
            assert.deepEqual([d.verdict, d.winner, d.reason], [verdict, winner, reason]);
        });
    }

    test('a replay that runs past its time limit is stopped and flags the match', async () => {
        const started = Date.now();
        const d = await judge(record(), [recording('hang'), null], config({ timeLimitSeconds: 0.5 }));
        assert.equal(d.verdict, 'flagged');
        assert.match(d.reason, /longer than 0.5 s/);
        assert.ok(Date.now() - started < 3000);
    });

    test('a game binary that is missing flags the match, it does not stop the referee', async () => {
        const d = await judge(record(), [recording(WIN), null], config({ game: '/nonexistent/flickball' }));
        assert.deepEqual([d.verdict, d.reason], ['flagged', 'the game could not run: ENOENT']);
    });
});

describe('settling', () => {
    test('agreement rates both players once, with the result, and a second copy changes nothing', async () => {
        const rec = record();
        const d = await judge(rec, [recording(WIN), null], config());
        assert.equal(await settle(r, rec, d, [null, null]), true);
        const [a, b] = await Promise.all(rec.players.map((p) => readRating(r, p.playerId)));
        assert.ok(a.rating > 1500 && b.rating < 1500, `${a.rating} / ${b.rating}`);
        assert.ok(a.rd < 350 && b.rd < 350);
        assert.deepEqual([a.matches, b.matches], [1, 1]);
        const result = await store.result(rec.matchId);
        assert.equal(result.verdict, 'agreed');
        assert.deepEqual(result.ratings.after.map((x) => x.rating), [a.rating, b.rating]);
        assert.deepEqual(await r.lrange(`lobby:history:${rec.players[0].playerId}`, 0, -1), [rec.matchId]);

        assert.equal(await settle(r, rec, d, [null, null]), false);
        assert.deepEqual((await readRating(r, rec.players[0].playerId)).matches, 1);
    });

    test('a flagged match rates nobody and keeps both reports and recordings', async () => {
        const rec = record({ reports: [WIN, LOSS] });
        const recordings = [recording(WIN), recording(LOSS)];
        const d = await judge(rec, recordings, config());
        await settle(r, rec, d, recordings);
        for (const p of rec.players) assert.deepEqual(await readRating(r, p.playerId), { rating: 1500, rd: 350, vol: 0.06, matches: 0 });
        const result = await store.result(rec.matchId);
        assert.deepEqual([result.verdict, result.rated, result.reports], ['flagged', false, [WIN, LOSS]]);
        assert.notEqual(await r.zscore('lobby:flagged', rec.matchId), null);
        assert.deepEqual(await r.hgetall(`lobby:evidence:${rec.matchId}`), { recording0: recordings[0], recording1: recordings[1] });
    });

    test('a rated forfeit is rated; an unrated match is not', async () => {
        const forfeit = record({ end: { by: 'forfeit', loser: 1, reason: 'away too long' }, reports: [null, null] });
        await settle(r, forfeit, await judge(forfeit, [null, null], config()), [null, null]);
        assert.ok((await readRating(r, forfeit.players[0].playerId)).rating > 1500);
        const friendly = record({ rated: false });
        await settle(r, friendly, await judge(friendly, [recording(WIN), null], config()), [null, null]);
        assert.equal((await readRating(r, friendly.players[0].playerId)).matches, 0);
        assert.equal((await store.result(friendly.matchId)).verdict, 'agreed');
    });
});

test('a worker takes a record off the stream, decides it and acknowledges it', async () => {
    const rec = record();
    await r.hset(`lobby:match:${rec.matchId}`, 'status', 'playing');
    assert.equal(await store.finish(rec.matchId, rec, [recording(WIN), null]), 1);
    assert.equal(await store.finish(rec.matchId, rec, [recording(WIN), null]), 0, 'recorded once');
    const cfg = config({ consumer: 'worker-1' });
    while (await refereeOnce(r, cfg, 200));
    assert.equal((await store.result(rec.matchId)).verdict, 'agreed');
    assert.equal(await r.xlen('lobby:records'), 0);
    const [pending] = await r.xpending('lobby:records', 'referee');
    assert.equal(pending, 0);
});

test('the game itself replays a recording it made to the closing line it printed', { skip: !REAL_GAME && 'the game is not built' }, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'lobby-game-'));
    try {
        const file = join(dir, 'match.recording');
        const out = execFileSync(REAL_GAME, ['--headless', '--scene', 'Game-c#', '--set', 'GameTime=3', '--autoplay', '--seed', '2',
                                             '--data-dir', join(dir, 'data'), '--record', file],
                                 { encoding: 'utf8', timeout: 60000, env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
        const line = out.trim().split('\n').at(-1);
        assert.ok(scoreOf(line), line);
        const text = readFileSync(file, 'utf8');
        const cfg = config({ game: REAL_GAME, timeLimitSeconds: 60 });
        const honest = record({ reports: [line, line] });
        const d = await judge(honest, [text, null], cfg);
        assert.deepEqual([d.verdict, d.replays[0].line], ['agreed', line]);
        // Claiming the other result against the same recording gains nothing.
        const [g0, g1] = scoreOf(line);
        const lie = line.replace(`score=${g0}-${g1}`, `score=${g1}-${g0 + 1}`);
        const liar = record({ reports: [lie, lie] });
        assert.equal((await judge(liar, [text, null], cfg)).verdict, 'flagged');
        await settle(r, liar, await judge(liar, [text, null], cfg), [text, null]);
        assert.equal((await readRating(r, liar.players[1].playerId)).matches, 0);
        assert.ok(await r.exists(resultKey(liar.matchId)));
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
});
