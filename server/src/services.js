// What the rooms share inside one process: the configuration and the Redis-backed stores.
import Redis from 'ioredis';

import { Identity } from './identity.js';
import { log } from './log.js';
import { MatchStore } from './matches.js';
import { Queue } from './matchmaking.js';

let current = null;

/// A Redis connection that keeps every command while Redis is away and sends it once Redis is
/// back, so a restart loses no write the lobby made.
export function connectRedis(url, name) {
    return new Redis(url, { maxRetriesPerRequest: null, connectionName: name, lazyConnect: false });
}

export function setupServices(config) {
    const redis = connectRedis(config.redisUrl, 'lobby');
    current = {
        config,
        redis,
        identity: new Identity(redis),
        matches: new MatchStore(redis),
        queue: new Queue(redis),
    };
    return current;
}

export function services() {
    if (!current) throw new Error('the lobby services are not set up');
    return current;
}

export async function closeServices() {
    if (current) await current.redis.quit().catch(() => {});
    current = null;
}

/// Ratings and finished matches are only as safe as Redis's own writes: say so when it does not
/// sync every write to its append-only file.
export async function warnUnlessDurable(redis) {
    try {
        const [, appendonly] = await redis.config('GET', 'appendonly');
        const [, fsync] = await redis.config('GET', 'appendfsync');
        if (appendonly !== 'yes' || fsync !== 'always')
            log.warn(`Redis runs with appendonly ${appendonly}, appendfsync ${fsync}: a crash may lose ratings and finished matches (use appendonly yes, appendfsync always)`);
    } catch (e) {
        log.warn(`cannot read Redis's persistence settings: ${e.message}`);
    }
}
