// What the rooms share inside one process: the configuration and the Redis-backed stores.
import Redis from 'ioredis';

import { Identity } from './identity.js';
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
