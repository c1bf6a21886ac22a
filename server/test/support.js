// What the lobby's tests share: a Redis of their own on a free loopback port in a temporary
// folder (append-only, every write synced), lobby and referee processes started and stopped by
// their pids, an in-process lobby through @colyseus/testing, and a bot player that speaks the
// protocol through the Colyseus SDK.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Client } from 'colyseus.js';
import Redis from 'ioredis';

import { Channel, lobbyBytes } from '../src/channels.js';
import { readMessage } from '../src/wire.js';

export const SERVER_DIR = join(dirname(fileURLToPath(import.meta.url)), '..');

export function freePort() {
    return new Promise((resolve, reject) => {
        const s = net.createServer();
        s.unref();
        s.on('error', reject);
        s.listen(0, '127.0.0.1', () => {
            const { port } = s.address();
            s.close(() => resolve(port));
        });
    });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/// Polls `check` until it gives a truthy value, or fails after `ms`.
export async function waitFor(check, ms = 5000, what = 'the condition') {
    const until = Date.now() + ms;
    for (;;) {
        const value = await check();
        if (value) return value;
        if (Date.now() > until) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
        await sleep(25);
    }
}

function waitForLine(child, pattern, ms, what) {
    return new Promise((resolve, reject) => {
        let seen = '';
        const timer = setTimeout(() => reject(new Error(`${what} did not start within ${ms} ms:\n${seen}`)), ms);
        const onData = (chunk) => {
            seen += chunk.toString();
            const m = pattern.exec(seen);
            if (m) {
                clearTimeout(timer);
                resolve(m);
            }
        };
        child.stdout?.on('data', onData);
        child.stderr?.on('data', onData);
        child.on('exit', (code) => {
            clearTimeout(timer);
            reject(new Error(`${what} exited (${code}) before it started:\n${seen}`));
        });
    });
}

const children = new Set();
function track(child) {
    children.add(child);
    child.on('exit', () => children.delete(child));
    return child;
}
process.on('exit', () => {
    for (const c of children) c.kill('SIGKILL');
});

/// A redis-server of the test's own. restart() brings it back on the same port and folder.
export async function startRedis() {
    const dir = mkdtempSync(join(tmpdir(), 'lobby-redis-'));
    const port = await freePort();
    const redis = { port, dir, url: `redis://127.0.0.1:${port}`, child: null };
    redis.start = async () => {
        const child = track(spawn('redis-server', [
            '--port', String(port), '--bind', '127.0.0.1', '--dir', dir, '--save', '',
            '--appendonly', 'yes', '--appendfsync', 'always', '--daemonize', 'no', '--protected-mode', 'yes',
        ], { stdio: ['ignore', 'pipe', 'pipe'] }));
        redis.child = child;
        await waitForLine(child, /Ready to accept connections/, 10000, 'redis-server');
    };
    /// Ends it at once, as a crash would (nothing is flushed on the way out).
    redis.kill = () => new Promise((resolve) => {
        const child = redis.child;
        if (!child || child.exitCode !== null || child.signalCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGKILL');
    });
    redis.restart = async () => {
        await redis.kill();
        await redis.start();
    };
    redis.stop = async () => {
        await redis.kill();
        rmSync(dir, { recursive: true, force: true });
    };
    redis.client = () => new Redis(redis.url, { maxRetriesPerRequest: null });
    await redis.start();
    return redis;
}

/// Environment for lobby processes with the clocks a test wants (LOBBY_* variables).
export function lobbyEnv(redis, extra = {}) {
    return { ...process.env, REDIS_URL: redis.url, LOBBY_LOG: process.env.LOBBY_TEST_LOG ? '' : 'quiet', ...extra };
}

/// `npm start` as a child: a real lobby process on its own port.
export async function startLobbyProcess(redis, extra = {}) {
    const port = await freePort();
    const child = track(spawn(process.execPath, ['src/main.js'], {
        cwd: SERVER_DIR,
        env: lobbyEnv(redis, { LOBBY_LOG: '', LOBBY_PORT: String(port), LOBBY_PUBLIC_ADDRESS: `127.0.0.1:${port}`, ...extra }),
        stdio: ['ignore', 'pipe', 'pipe'],
    }));
    let output = '';
    child.stderr.on('data', (c) => { output += c; });
    await waitForLine(child, /listening on/, 15000, 'the lobby');
    const lobby = {
        port, child, url: `http://127.0.0.1:${port}`, ws: `ws://127.0.0.1:${port}`,
        output: () => output,
        alive: () => child.exitCode === null && child.signalCode === null,
        kill: (signal = 'SIGKILL') => new Promise((resolve) => {
            if (!lobby.alive()) return resolve();
            child.once('exit', resolve);
            child.kill(signal);
        }),
    };
    return lobby;
}

export async function startRefereeProcess(redis, extra = {}) {
    const child = track(spawn(process.execPath, ['src/referee-main.js'], {
        cwd: SERVER_DIR, env: lobbyEnv(redis, { LOBBY_LOG: '', ...extra }), stdio: ['ignore', 'pipe', 'pipe'],
    }));
    await waitForLine(child, /replaying with/, 10000, 'the referee');
    return {
        child,
        kill: () => new Promise((resolve) => {
            if (child.exitCode !== null || child.signalCode !== null) return resolve();
            child.once('exit', resolve);
            child.kill('SIGKILL');
        }),
    };
}

async function json(response) {
    const body = await response.json();
    if (!response.ok) throw new Error(`${response.status}: ${body.error}`);
    return body;
}

export async function newPlayer(httpUrl, name) {
    return json(await fetch(`${httpUrl}/lobby/players`, {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ name }),
    }));
}

/// One player's game as the server sees it: its id and token, and what each room sent it.
export class Bot {
    constructor(wsUrl, player) {
        this.player = player;
        this.client = new Client(wsUrl, { headers: { Authorization: `Bearer ${player.token}` } });
        this.room = null;
        this.game = [];   // the game messages received, decoded (with .bytes)
        this.lobby = [];  // the lobby messages received
        this.closed = null;
    }

    /// Sends the next matchmaking requests to another lobby process.
    use(lobby) {
        this.client = new Client(lobby.ws, { headers: { Authorization: `Bearer ${this.player.token}` } });
        return this;
    }

    static async create(lobby, name) {
        return new Bot(lobby.ws, await newPlayer(lobby.url, name));
    }

    attach(room) {
        this.room = room;
        this.closed = null;
        room.onMessage(Channel.GAME, (bytes) => this.game.push({ ...readMessage(bytes), bytes: Uint8Array.from(bytes) }));
        room.onMessage(Channel.LOBBY, (bytes) => this.lobby.push(JSON.parse(Buffer.from(bytes).toString('utf8'))));
        room.onLeave((code) => { this.closed = code; });
        return room;
    }

    options(extra = {}) {
        return { playerId: this.player.playerId, ...extra };
    }

    async queue() { return this.attach(await this.client.create('queue', this.options())); }
    async invite() { return this.attach(await this.client.create('match', this.options({ invite: true }))); }
    async joinById(roomId) { return this.attach(await this.client.joinById(roomId, this.options())); }
    async reconnect() { return this.attach(await this.client.reconnect(this.room.reconnectionToken)); }

    /// What a game does when its room went away: the room that takes over, made if need be.
    async resume(start, ms = 5000) {
        const until = Date.now() + ms;
        for (;;) {
            try {
                return this.attach(await this.client.joinById(start.resumeRoom, this.options()));
            } catch {}
            try {
                return this.attach(await this.client.create('match', this.options({ resume: start.matchId })));
            } catch (e) {
                if (Date.now() > until) throw e;
            }
            await sleep(100);
        }
    }

    send(bytes) { this.room.sendBytes(Channel.GAME, bytes); }
    sendLobby(message) { this.room.sendBytes(Channel.LOBBY, lobbyBytes(message)); }
    sendRaw(bytes) { this.room.connection.send(bytes); }

    lobbyMessage(t, ms = 5000) {
        return waitFor(() => this.lobby.find((m) => m.t === t), ms, `lobby message "${t}" for ${this.player.name}`);
    }
    gameMessage(predicate, ms = 5000) {
        return waitFor(() => this.game.find(predicate), ms, `a game message for ${this.player.name}`);
    }
    async leave() {
        if (this.room && this.closed === null) await this.room.leave(true).catch(() => {});
    }
}

// A Redis, one lobby process (a quick matcher every 50 ms) and a referee that judges with the
// fake game: what a test of ratings and results stands on. Stop it with stopLobbyStack.
export async function startLobbyStack() {
    const redis = await startRedis();
    const lobby = await startLobbyProcess(redis, { LOBBY_MATCH_INTERVAL_MS: '50' });
    const referee = await startRefereeProcess(redis, { REFEREE_GAME: join(SERVER_DIR, 'test/fixtures/fake-game.js') });
    return { redis, lobby, referee };
}

export async function stopLobbyStack({ redis, lobby, referee }) {
    await referee?.kill();
    await lobby?.kill();
    await redis?.stop();
}
