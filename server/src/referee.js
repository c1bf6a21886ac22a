// The referee: takes each finished match off the stream, replays the players' recordings with
// the game's own binary, headless, and compares the closing lines with what both games
// reported. Agreement rates the match, in one transaction with its result; disagreement leaves it
// unrated and flagged, with both reports and recordings kept. A forfeit is the room's own
// verdict and is rated as it stands. Any number of workers share the stream's consumer group.
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile, mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';

import { log } from './log.js';
import { FLAGGED_KEY, historyKey, RECORDS_STREAM, resultKey } from './matches.js';
import { rateMatch, ratingKey, parseRating } from './ratings.js';
import { connectRedis, warnUnlessDurable } from './services.js';

export const GROUP = 'referee';
const evidenceKey = (id) => `lobby:evidence:${id}`;
const HISTORY_KEPT = 100;

/// The goals of both sides in a closing line ("... score=2-1 ... finished=yes ..."), or null
/// when the line tells no finished match.
export function scoreOf(line) {
    if (typeof line !== 'string' || !/(^| )finished=yes( |$)/.test(line)) return null;
    const m = /(?:^| )score=(\d{1,4})-(\d{1,4})(?: |$)/.exec(line);
    return m ? [Number(m[1]), Number(m[2])] : null;
}

// The replay sees none of the worker's environment but the search path and a sanitizer build's
// own settings; its home is the private folder.
function gameEnvironment(home) {
    const env = { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: home, SDL_AUDIODRIVER: 'dummy' };
    for (const name of ['ASAN_OPTIONS', 'LSAN_OPTIONS', 'UBSAN_OPTIONS'])
        if (process.env[name] !== undefined) env[name] = process.env[name];
    return env;
}

/// Runs `game --replay FILE --headless` on a recording and gives its closing line, or an error
/// (the time limit, a failed run, no output). The recording is written to a private folder of
/// its own; the game is run without a shell, so nothing in the record reaches a command line.
export async function replayRecording(game, text, { timeLimitSeconds, maxOutputBytes }) {
    const dir = await mkdtemp(join(tmpdir(), 'flickball-referee-'));
    try {
        const file = join(dir, 'match.recording');
        await writeFile(file, text, { mode: 0o600 });
        await mkdir(join(dir, 'data'), { mode: 0o700 });
        return await new Promise((resolve) => {
            let out = '';
            let settled = false;
            const child = spawn(game, ['--replay', file, '--headless', '--data-dir', join(dir, 'data')], {
                stdio: ['ignore', 'pipe', 'ignore'],
                env: gameEnvironment(dir),
            });
            const finish = (result) => {
                if (settled) return;
                settled = true;
                clearTimeout(timer);
                resolve(result);
            };
            const timer = setTimeout(() => {
                child.kill('SIGKILL');
                finish({ error: `the replay took longer than ${timeLimitSeconds} s` });
            }, timeLimitSeconds * 1000);
            child.stdout.on('data', (chunk) => {
                if (out.length < maxOutputBytes) out += chunk.toString('utf8');
            });
            child.on('error', (e) => finish({ error: `the game could not run: ${e.code || e.message}` }));
            child.on('close', (code, signal) => {
                const lines = out.split('\n').map((l) => l.trim()).filter(Boolean);
                const line = lines.at(-1);
                if (code !== 0) finish({ error: `the replay failed (${signal || `exit ${code}`})`, line });
                else if (!line) finish({ error: 'the replay printed no closing line' });
                else finish({ line });
            });
        });
    } finally {
        await rm(dir, { recursive: true, force: true });
    }
}

function fieldsOf(raw) {
    const fields = {};
    for (let i = 0; i + 1 < raw.length; i += 2) fields[raw[i].toString('utf8')] = raw[i + 1];
    return fields;
}

/// What the referee makes of one record: { verdict, winner, score, reason, replays }.
export async function judge(record, recordings, config) {
    const { end } = record;
    if (end.by === 'forfeit' && (end.loser === 0 || end.loser === 1))
        return { verdict: 'forfeit', winner: 1 - end.loser, reason: end.reason };
    if (end.by !== 'report') return { verdict: 'abandoned', winner: null, reason: end.reason };

    const replays = [];
    for (const side of [0, 1]) {
        if (!recordings[side]) continue;
        replays.push({ side, ...(await replayRecording(config.game, recordings[side], config)) });
    }
    const [a, b] = record.reports;
    const score = scoreOf(a);
    let reason = '';
    if (a === null || b === null) reason = 'a player sent no closing line';
    else if (a !== b) reason = 'the players reported different results';
    else if (replays.length === 0) reason = 'no recording to replay';
    else if (replays.some((r) => r.error)) reason = replays.find((r) => r.error).error;
    else if (replays.some((r) => r.line !== a)) reason = 'a replay ends otherwise than reported';
    else if (!score) reason = 'the closing line tells no finished match';
    if (reason) return { verdict: 'flagged', winner: null, reason, replays };
    const winner = score[0] > score[1] ? 0 : score[0] < score[1] ? 1 : null;
    return { verdict: 'agreed', winner, score, replays };
}

/// Writes the result and, for a rated match, both new ratings, in one transaction; a result
/// already there (a record handed out twice) is left as it is.
export async function settle(redis, record, decision, recordings) {
    const id = record.matchId;
    const ids = record.players.map((p) => p.playerId);
    const rates = record.rated && (decision.verdict === 'agreed' || decision.verdict === 'forfeit');
    for (;;) {
        await redis.watch(resultKey(id), ...ids.map(ratingKey));
        if (await redis.exists(resultKey(id))) {
            await redis.unwatch();
            return false;
        }
        const before = await Promise.all(ids.map(async (p) => parseRating(await redis.hgetall(ratingKey(p)))));
        const score0 = decision.winner === 0 ? 1 : decision.winner === 1 ? 0 : 0.5;
        const after = rates ? rateMatch(before[0], before[1], score0) : null;
        const { inputs, ...kept } = record;
        const result = { ...kept, inputs, ...decision, rated: rates, ratings: { before, after } };
        const tx = redis.multi().hset(resultKey(id), 'verdict', decision.verdict, 'json', JSON.stringify(result));
        if (after) ids.forEach((p, side) => tx.hset(ratingKey(p), after[side]));
        for (const p of ids) tx.lpush(historyKey(p), id).ltrim(historyKey(p), 0, HISTORY_KEPT - 1);
        if (decision.verdict === 'flagged') {
            tx.zadd(FLAGGED_KEY, Date.now(), id);
            recordings.forEach((text, side) => { if (text) tx.hset(evidenceKey(id), `recording${side}`, text); });
        }
        if ((await tx.exec()) !== null) return true;
    }
}

export async function ensureGroup(redis) {
    try {
        await redis.xgroup('CREATE', RECORDS_STREAM, GROUP, '0', 'MKSTREAM');
    } catch (e) {
        if (!String(e.message).includes('BUSYGROUP')) throw e;
    }
}

/// Decides one stream entry and takes it off the stream.
async function handle(redis, config, [entryId, raw]) {
    const fields = fieldsOf(raw);
    let record, recordings;
    try {
        record = JSON.parse(fields.record.toString('utf8'));
        recordings = [0, 1].map((side) => (fields[`recording${side}`] ? gunzipSync(fields[`recording${side}`]).toString('utf8') : null));
    } catch (e) {
        // Kept aside for a look, and off the stream so that it does not come back forever.
        const id = entryId.toString('utf8');
        log.error(`referee: record ${id} cannot be read: ${e.message}`);
        await redis.multi().hset('lobby:unreadable', id, Buffer.concat(raw.flatMap((b) => [b, Buffer.from('\n')])))
            .xack(RECORDS_STREAM, GROUP, entryId).xdel(RECORDS_STREAM, entryId).exec();
        return null;
    }
    const decision = await judge(record, recordings, config);
    const written = await settle(redis, record, decision, recordings);
    await redis.multi().xack(RECORDS_STREAM, GROUP, entryId).xdel(RECORDS_STREAM, entryId).exec();
    log.info(`referee: match ${record.matchId}: ${decision.verdict}${decision.reason ? ` (${decision.reason})` : ''}${written ? '' : ', decided before'}`);
    return decision;
}

/// Takes one record (a stale one another worker left first) and decides it; false when there
/// was none within `blockMs`.
export async function refereeOnce(redis, config, blockMs = 2000) {
    const [, stale] = await redis.xautoclaimBuffer(RECORDS_STREAM, GROUP, config.consumer,
                                                   Math.round(config.claimIdleSeconds * 1000), '0-0', 'COUNT', 1);
    let entries = stale;
    if (!entries || entries.length === 0) {
        const read = await redis.xreadgroupBuffer('GROUP', GROUP, config.consumer, 'COUNT', 1, 'BLOCK', blockMs,
                                                  'STREAMS', RECORDS_STREAM, '>');
        entries = read ? read[0][1] : [];
    }
    for (const entry of entries) await handle(redis, config, entry);
    return entries.length > 0;
}

export async function runReferee(config, { signal } = {}) {
    const redis = connectRedis(config.redisUrl, config.consumer);
    redis.on('error', () => {});
    await ensureGroup(redis);
    await warnUnlessDurable(redis);
    log.notice(`referee ${config.consumer}: replaying with ${config.game}, at most ${config.timeLimitSeconds} s each`);
    while (!signal?.aborted) {
        try {
            await refereeOnce(redis, config);
        } catch (e) {
            log.warn(`referee: ${e.message}`);
            await new Promise((r) => setTimeout(r, 500));
        }
    }
    await redis.quit().catch(() => {});
}
