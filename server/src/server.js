// The lobby process: Colyseus's matchmaker and rooms over WebSocket, presence and the room
// listing in Redis (so any number of processes serve one lobby), the quick-match matcher, and a
// few plain HTTP routes for identity and results.
import http from 'node:http';

import { matchMaker, Server } from '@colyseus/core';
import { RedisDriver } from '@colyseus/redis-driver';
import { RedisPresence } from '@colyseus/redis-presence';
import { WebSocketTransport } from '@colyseus/ws-transport';

import { httpRoutes, MAX_BODY_BYTES } from './http.js';
import { log } from './log.js';
import { foundChannel, matchPass } from './matchmaking.js';
import { processKey, PROCESS_ALIVE_MS } from './matches.js';
import { MatchRoom } from './rooms/MatchRoom.js';
import { QueueRoom } from './rooms/QueueRoom.js';
import { closeServices, setupServices, warnUnlessDurable } from './services.js';


/// Defines the lobby's rooms on a Colyseus server (also used by the tests' in-process server).
export function defineRooms(gameServer) {
    gameServer.define('match', MatchRoom);
    gameServer.define('queue', QueueRoom);
}

// New rooms go to the live process with the fewest rooms; a process that stopped refreshing its
// key is left out at once instead of after a timed-out request. A match taken over from a
// process that died stays on the process its player reached, which is alive for certain.
async function selectProcess(redis, options) {
    if (options?.resume !== undefined) return matchMaker.processId;
    const all = await matchMaker.stats.fetchAll();
    if (all.length === 0) return matchMaker.processId;
    const alive = await redis.mget(all.map((p) => processKey(p.processId)));
    const live = all.filter((p, i) => alive[i] !== null || p.processId === matchMaker.processId);
    live.sort((a, b) => a.roomCount - b.roomCount);
    return live[0]?.processId ?? matchMaker.processId;
}

/// Starts the lobby's background work in this process: the liveness key and the matcher.
export function startLobbyLoops(services) {
    const { config, redis, queue, matches } = services;
    let stopped = false;
    const alive = () => redis.set(processKey(matchMaker.processId), '1', 'PX', PROCESS_ALIVE_MS).catch(() => {});
    alive();
    const aliveTimer = setInterval(alive, 1000);

    const startMatch = async (a, b) => {
        const players = [a, b].map(({ playerId, name, rating }) => ({ playerId, name, rating }));
        const { matchId, claim } = await matches.create('quick', true, players);
        const listing = await matchMaker.createRoom('match', { matchId, claim });
        [a, b].forEach((t, side) => {
            const other = side === 0 ? b : a;
            matchMaker.presence.publish(foundChannel(t.playerId, t.ticket), {
                roomId: listing.roomId, matchId, side, opponent: { name: other.name, rating: Math.round(other.rating) },
            });
        });
        log.info(`quick match ${matchId}: ${Math.round(a.rating)} against ${Math.round(b.rating)} in room ${listing.roomId}`);
    };
    let running = false;
    const matcherTimer = setInterval(async () => {
        if (running || stopped || matchMaker.state !== matchMaker.MatchMakerState.READY) return;
        running = true;
        try {
            await queue.whileLocked(config.matchIntervalMs * 20 + 2000, () => matchPass(queue, config, startMatch));
        } catch (e) {
            if (!stopped) log.warn(`matcher: ${e.message}`);
        } finally {
            running = false;
        }
    }, config.matchIntervalMs);
    return () => {
        stopped = true;
        clearInterval(aliveTimer);
        clearInterval(matcherTimer);
        return redis.del(processKey(matchMaker.processId)).catch(() => {});
    };
}

// One warning while Redis is unreachable, not one a retry; ioredis reconnects by itself.
function watchRedis(connections) {
    let down = false;
    for (const connection of connections) {
        connection.on('error', (e) => {
            if (!down) log.warn(`Redis unreachable (${e.code || e.message}); holding writes until it is back`);
            down = true;
        });
        connection.on('ready', () => {
            if (down) log.warn('Redis is back');
            down = false;
        });
    }
}

export async function startLobby(config) {
    const services = setupServices(config);
    const httpServer = http.createServer();
    const presence = new RedisPresence(config.redisUrl);
    const driver = new RedisDriver(config.redisUrl);
    watchRedis([services.redis, presence.pub, presence.sub, driver._client].filter(Boolean));
    const gameServer = new Server({
        transport: new WebSocketTransport({ server: httpServer, maxPayload: 8 * 1024, pingInterval: 3000, pingMaxRetries: 3 }),
        presence,
        driver,
        publicAddress: config.publicAddress,
        selectProcessIdToCreateRoom: (_name, options) => selectProcess(services.redis, options),
        greet: false,
        gracefullyShutdown: false,
    });
    // Our routes, and a size limit in front of Colyseus's matchmaking routes too.
    const colyseusListeners = httpServer.listeners('request').slice();
    httpServer.removeAllListeners('request');
    const routes = httpRoutes(services);
    httpServer.on('request', (req, res) => {
        const length = Number(req.headers['content-length'] || 0);
        if (req.headers['transfer-encoding'] !== undefined) {
            // A body of no stated length could be endless: every client states it.
            res.writeHead(411, { Connection: 'close' }).end();
            req.destroy();
            return;
        }
        if (!(length <= MAX_BODY_BYTES)) {
            res.writeHead(413, { Connection: 'close' }).end();
            req.destroy();
            return;
        }
        if (req.url.startsWith('/lobby/')) return routes(req, res);
        for (const listener of colyseusListeners) listener.call(httpServer, req, res);
    });
    defineRooms(gameServer);
    await warnUnlessDurable(services.redis);
    await gameServer.listen(config.port, config.host);
    const stopLoops = startLobbyLoops(services);
    const address = httpServer.address();
    log.notice(`lobby process ${matchMaker.processId} listening on ${address.address}:${address.port}`);

    let closing = null;
    const close = () => {
        closing ??= (async () => {
            await stopLoops();
            await gameServer.gracefullyShutdown(false);
            await closeServices();
        })();
        return closing;
    };
    return { gameServer, httpServer, address, services, close };
}
