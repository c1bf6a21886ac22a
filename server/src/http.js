// The lobby's own HTTP routes, beside Colyseus's /matchmake/ ones. Bodies are JSON of at most
// MAX_BODY_BYTES; a player proves who it is with "Authorization: Bearer TOKEN" and its id.
import { resultKey } from './matches.js';
import { readRating } from './ratings.js';

export const MAX_BODY_BYTES = 16 * 1024;

function send(res, status, body) {
    res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(body));
}

function readBody(req) {
    return new Promise((resolve, reject) => {
        const parts = [];
        let size = 0;
        req.on('data', (chunk) => {
            size += chunk.length;
            if (size > MAX_BODY_BYTES) {
                reject(Object.assign(new Error('body too large'), { status: 413 }));
                req.destroy();
            } else {
                parts.push(chunk);
            }
        });
        req.on('end', () => {
            try {
                resolve(size === 0 ? {} : JSON.parse(Buffer.concat(parts).toString('utf8')));
            } catch {
                reject(Object.assign(new Error('the body is not JSON'), { status: 400 }));
            }
        });
        req.on('error', reject);
    });
}

const bearer = (req) => /^Bearer (\S+)$/.exec(req.headers.authorization || '')?.[1];

export function httpRoutes({ identity, redis }) {
    async function who(req) {
        const player = await identity.verify(req.headers['x-player-id'], bearer(req));
        if (!player) throw Object.assign(new Error('unknown player or wrong token'), { status: 401 });
        return player;
    }

    const routes = [
        // First contact: a new player id and its secret token, shown this once.
        ['POST', /^\/lobby\/players$/, async (req) => {
            const body = await readBody(req);
            const player = await identity.create(body.name);
            return [201, player];
        }],
        ['GET', /^\/lobby\/players\/me$/, async (req) => {
            const player = await who(req);
            const rating = await readRating(redis, player.playerId);
            return [200, { ...player, ...rating }];
        }],
        ['PUT', /^\/lobby\/players\/me\/name$/, async (req) => {
            const player = await who(req);
            const body = await readBody(req);
            await identity.rename(player.playerId, body.name);
            return [200, { playerId: player.playerId, name: body.name }];
        }],
        // A finished match as the referee decided it (404 until it has).
        ['GET', /^\/lobby\/matches\/([A-Za-z0-9_-]{1,32})$/, async (_req, id) => {
            const json = await redis.hget(resultKey(id), 'json');
            return json ? [200, JSON.parse(json)] : [404, { error: 'not decided yet' }];
        }],
        ['GET', /^\/lobby\/health$/, async () => [200, { ok: true }]],
    ];

    return async (req, res) => {
        const path = req.url.split('?')[0];
        try {
            for (const [method, pattern, handler] of routes) {
                const m = pattern.exec(path);
                if (!m) continue;
                if (req.method !== method) continue;
                const [status, body] = await handler(req, ...m.slice(1));
                return send(res, status, body);
            }
            send(res, 404, { error: 'no such route' });
        } catch (e) {
            send(res, e.status || 500, { error: e.status ? e.message : 'internal error' });
        }
    };
}
