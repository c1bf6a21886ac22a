// A match as Redis holds it: who plays which side, the turn it has reached and every input the
// rooms relayed, so that a room on another process can take the match over; and, once it is
// over, its record on the referee's stream.
import { randomBytes } from 'node:crypto';
import { gzipSync } from 'node:zlib';

export const RECORDS_STREAM = 'lobby:records';
export const matchKey = (id) => `lobby:match:${id}`;
export const logKey = (id) => `lobby:match:${id}:log`;
const roomClaimKey = (id, epoch) => `lobby:match:${id}:room:${epoch}`;
export const resultKey = (id) => `lobby:result:${id}`;
export const historyKey = (playerId) => `lobby:history:${playerId}`;
export const FLAGGED_KEY = 'lobby:flagged';

// How long a finished match's state stays for a late look (its record and result stay).
const KEEP_FINISHED_SECONDS = 24 * 3600;
/// Every lobby process refreshes this key while it runs; a match's room lives as long as its process.
export const processKey = (id) => `lobby:process:${id}`;
export const PROCESS_ALIVE_MS = 3000;

/// The id of the room that takes over match `matchId` for the `epoch`-th time: both players
/// can work it out, so the first to arrive makes it and the second finds it.
export function resumeRoomId(matchId, epoch) {
    return `${matchId}-${epoch}`;
}

export const newMatchId = () => randomBytes(9).toString('base64url');

// Written once: a retried write after a lost reply finds the match already recorded.
const FINISH = `
if redis.call('HGET', KEYS[1], 'status') == 'recorded' then return 0 end
redis.call('XADD', KEYS[2], '*', unpack(ARGV, 2))
redis.call('HSET', KEYS[1], 'status', 'recorded')
redis.call('EXPIRE', KEYS[1], ARGV[1])
redis.call('EXPIRE', KEYS[3], ARGV[1])
return 1`;

export class MatchStore {
    constructor(redis) {
        this.redis = redis;
        redis.defineCommand('lobbyFinishMatch', { numberOfKeys: 3, lua: FINISH });
    }

    /// A new match: `players` by side, each { playerId, name, rating }. The claim is the
    /// secret that lets only the lobby itself open the match's first room.
    async create(kind, rated, players) {
        const matchId = newMatchId();
        const claim = randomBytes(12).toString('base64url');
        await this.redis.hset(matchKey(matchId), {
            meta: JSON.stringify({ kind, rated, players, createdAt: Date.now() }),
            claim, status: 'playing', turn: 1, turnPlayed: 0, epoch: 0,
        });
        // A match nobody finishes (both players gone for good) does not stay for ever.
        await this.redis.expire(matchKey(matchId), KEEP_FINISHED_SECONDS);
        return { matchId, claim };
    }

    async load(matchId) {
        if (typeof matchId !== 'string' || !/^[A-Za-z0-9_-]{1,32}$/.test(matchId)) return null;
        const h = await this.redis.hgetall(matchKey(matchId));
        if (!h || !h.meta) return null;
        return {
            matchId, ...JSON.parse(h.meta), claim: h.claim, status: h.status,
            turn: Number(h.turn), turnPlayed: h.turnPlayed === '1', epoch: Number(h.epoch),
            startedAt: h.startedAt ? Number(h.startedAt) : undefined,
        };
    }

    /// Whether this room, on process `processId`, may be the match's `epoch`-th: only one room ever is.
    async claimRoom(matchId, epoch, roomId, processId) {
        const ok = await this.redis.set(roomClaimKey(matchId, epoch), roomId, 'EX', KEEP_FINISHED_SECONDS, 'NX');
        if (ok === 'OK') await this.redis.hset(matchKey(matchId), 'epoch', epoch, 'process', processId);
        return ok === 'OK';
    }

    /// Whether the process of the match's latest room still runs (then the room is still there).
    async roomAlive(matchId) {
        const processId = await this.redis.hget(matchKey(matchId), 'process');
        return processId !== null && (await this.redis.exists(processKey(processId))) === 1;
    }

    /// The match's room lets it go: on a process that is shutting down, before the process ends.
    release(matchId) {
        return this.redis.hdel(matchKey(matchId), 'process');
    }

    /// An input the room relayed (or its own TIMEOUT), with the turn it leaves the match at.
    note(matchId, entry, state) {
        return this.redis.multi()
            .rpush(logKey(matchId), JSON.stringify(entry))
            .expire(logKey(matchId), KEEP_FINISHED_SECONDS)
            .hset(matchKey(matchId), 'turn', state.turn, 'turnPlayed', state.turnPlayed ? 1 : 0)
            .exec();
    }

    started(matchId, at) {
        return this.redis.hsetnx(matchKey(matchId), 'startedAt', at);
    }

    async inputs(matchId) {
        return (await this.redis.lrange(logKey(matchId), 0, -1)).map((line) => JSON.parse(line));
    }

    /// Puts the finished match on the referee's stream, once. `recordings` by side: the text
    /// each player's game recorded, or null.
    async finish(matchId, record, recordings) {
        const fields = ['matchId', matchId, 'record', JSON.stringify(record)];
        recordings.forEach((text, side) => {
            if (text) fields.push(`recording${side}`, gzipSync(text));
        });
        return this.redis.lobbyFinishMatch(matchKey(matchId), RECORDS_STREAM, logKey(matchId),
                                           KEEP_FINISHED_SECONDS, ...fields);
    }

    async result(matchId) {
        const h = await this.redis.hgetall(resultKey(matchId));
        return h && h.verdict ? JSON.parse(h.json) : null;
    }
}
