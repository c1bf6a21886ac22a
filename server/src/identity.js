// Players: an id and a secret token given on first contact, and a name the player chooses.
// Redis keeps only a SHA-256 of the token (tokens are 32 random bytes, so a plain hash is the
// standard safe form), compared in constant time; the token itself is never stored or logged.
import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';

export const NAME_BYTES = 32;

const playerKey = (id) => `lobby:player:${id}`;

/// "" for a good name, otherwise what is wrong with it, in a line for the player.
export function nameProblem(name) {
    if (typeof name !== 'string') return 'a name is text';
    if (name.length === 0 || name.trim().length === 0) return 'a name cannot be empty';
    if (/\p{Cs}/u.test(name)) return 'a name must be valid text';  // a lone surrogate
    if (/[\u0000-\u001f\u007f-\u009f]/u.test(name)) return 'a name cannot hold control characters';
    if (Buffer.byteLength(name, 'utf8') > NAME_BYTES) return `a name is at most ${NAME_BYTES} bytes`;
    return '';
}

const isPlayerId = (id) => typeof id === 'string' && /^[A-Za-z0-9_-]{22}$/.test(id);
const isToken = (token) => typeof token === 'string' && /^[A-Za-z0-9_-]{43}$/.test(token);

function tokenHash(token) {
    return createHash('sha256').update(token, 'utf8').digest();
}

export class Identity {
    constructor(redis) {
        this.redis = redis;
    }

    /// A new player: { playerId, token, name }. The token is shown to the caller only.
    async create(name) {
        const problem = nameProblem(name);
        if (problem) throw Object.assign(new Error(problem), { status: 400 });
        for (;;) {
            const playerId = randomBytes(16).toString('base64url');
            const token = randomBytes(32).toString('base64url');
            const created = await this.redis.hsetnx(playerKey(playerId), 'tokenHash', tokenHash(token).toString('hex'));
            if (!created) continue;  // 128 random bits: never in practice
            await this.redis.hset(playerKey(playerId), 'name', name, 'since', Date.now());
            return { playerId, token, name };
        }
    }

    /// { playerId, name } when the token is this player's, otherwise null.
    async verify(playerId, token) {
        if (!isPlayerId(playerId) || !isToken(token)) return null;
        const [stored, name] = await this.redis.hmget(playerKey(playerId), 'tokenHash', 'name');
        if (!stored) return null;
        const given = tokenHash(token);
        const expected = Buffer.from(stored, 'hex');
        if (expected.length !== given.length || !timingSafeEqual(expected, given)) return null;
        return { playerId, name };
    }

    async rename(playerId, name) {
        const problem = nameProblem(name);
        if (problem) throw Object.assign(new Error(problem), { status: 400 });
        await this.redis.hset(playerKey(playerId), 'name', name);
    }

    async name(playerId) {
        return isPlayerId(playerId) ? this.redis.hget(playerKey(playerId), 'name') : null;
    }
}
