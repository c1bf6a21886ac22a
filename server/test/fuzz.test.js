// Random and mutated frames against a real lobby process: the process never falls over, the
// honest player in the room only ever gets well-formed game messages, and a sender of bad frames
// is disconnected once it passes the limit. Seeded, so a failure can be run again (FUZZ_SEED).
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';

import WebSocket from 'ws';

import { readMessage, shotMessage, hashMessage, reactionMessage, timeoutMessage, emptyMessage, Type } from '../src/wire.js';
import { matchmake, WireClient } from './fixtures/wire-client.js';
import { Bot, newPlayer, sleep, startLobbyProcess, startRedis, waitFor } from './support.js';

const SEED = Number(process.env.FUZZ_SEED || Date.now() % 100000);
const MAX_VIOLATIONS = 20;
let redis, lobby;

before(async () => {
    redis = await startRedis();
    lobby = await startLobbyProcess(redis, { LOBBY_MAX_VIOLATIONS: String(MAX_VIOLATIONS), LOBBY_FORFEIT_SECONDS: '1' });
});
after(async () => {
    await lobby?.kill();
    await redis?.stop();
});

function random(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

function fuzzer(rand) {
    const int = (n) => Math.floor(rand() * n);
    const bytes = (n) => Uint8Array.from({ length: n }, () => int(256));
    const valid = () => [
        shotMessage({ turn: int(5), disc: int(6), pullX: int(8000) - 4000, pullY: int(8000) - 4000 }),
        hashMessage(int(5), BigInt(int(1e9))), timeoutMessage(int(5)), reactionMessage(int(256)),
        emptyMessage(1 + int(13)),
    ][int(5)];
    const mutate = (m) => {
        const out = Uint8Array.from(m);
        switch (int(4)) {
        case 0: for (let i = 0; i < 1 + int(3); ++i) out[int(out.length)] ^= 1 << int(8); return out;  // bit flips
        case 1: return out.subarray(0, int(out.length));                                                  // cut short
        case 2: return Uint8Array.from([...out, ...bytes(1 + int(8))]);                                    // bytes left over
        default: out[int(4)] = int(256); return out;                                                       // a header byte
        }
    };
    // A whole WebSocket frame's payload, as a client may send anything.
    return () => {
        switch (int(7)) {
        case 0: return Uint8Array.from([17, 0, ...mutate(valid())]);       // a damaged game message
        case 1: return Uint8Array.from([17, int(3), ...bytes(int(64))]);    // noise on our channels
        case 2: return Uint8Array.from([17, 0, ...bytes(1201 + int(100))]); // over the message limit
        case 3: return Uint8Array.from([int(256), ...bytes(int(40))]);      // any Colyseus frame
        case 4: return Uint8Array.from([13, ...bytes(int(40))]);            // msgpack room data
        case 5: return Uint8Array.from([17, 1, ...Buffer.from(`{"t":"result","line":${JSON.stringify('x'.repeat(int(700)))}}`)]);
        default: return Uint8Array.from([17, 0, ...valid()]);              // sometimes a good one
        }
    };
}

async function roomWithFuzzer(n) {
    const host = await Bot.create(lobby, `Host ${n}`);
    await host.invite();
    const { code } = await host.lobbyMessage('invite');
    const player = await newPlayer(lobby.url, `Fuzz ${n}`);
    const client = new WireClient();
    await client.connect(await matchmake(lobby.url, 'joinById', code, { playerId: player.playerId }, player.token), `127.0.0.1:${lobby.port}`);
    await host.lobbyMessage('start');
    client.send(0, emptyMessage(Type.HELLO));
    await host.gameMessage((m) => m.type === Type.HELLO);
    host.send(emptyMessage(Type.WELCOME));
    return { host, client };
}

test(`random and mutated messages never crash the lobby nor reach the other player (seed ${SEED})`, async () => {
    const rand = random(SEED);
    const next = fuzzer(rand);
    for (let round = 0; round < 6; ++round) {
        const { host, client } = await roomWithFuzzer(round);
        let sent = 0;
        while (client.closed === null && sent < 2000) {
            client.sendRaw(next());
            sent += 1;
            if (sent % 50 === 0) await sleep(5);
        }
        await waitFor(() => client.closed !== null, 5000, `round ${round}: the fuzzer disconnected (seed ${SEED})`);
        for (const m of host.game) assert.equal(readMessage(m.bytes).error, undefined, `round ${round}: relayed a bad message (seed ${SEED})`);
        await host.leave();
    }
    assert.ok(lobby.alive(), `the lobby died (seed ${SEED}):\n${lobby.output()}`);
});

test('a sender of nothing but bad frames is disconnected at the limit, not before', async () => {
    const { host, client } = await roomWithFuzzer('limit');
    for (let i = 0; i < MAX_VIOLATIONS - 1; ++i) client.sendRaw(Uint8Array.from([17, 0, 1, 99, 0, 0]));
    await sleep(300);
    assert.equal(client.closed, null);
    client.sendRaw(Uint8Array.from([17, 0, 1, 99, 0, 0]));
    await waitFor(() => client.closed !== null, 2000, 'the disconnect');
    assert.equal(client.closed, 4002);
    const ended = await host.lobbyMessage('ended');
    assert.deepEqual([ended.by, ended.loser], ['forfeit', 1]);
    await host.leave();
});

test('a flood of good messages is dropped past the rate and ends in a disconnect', async () => {
    const { host, client } = await roomWithFuzzer('flood');
    for (let i = 0; i < 400; ++i) client.sendRaw(Uint8Array.from([17, 0, ...reactionMessage(1)]));
    await waitFor(() => client.closed !== null, 3000, 'the disconnect');
    assert.ok(host.game.filter((m) => m.type === Type.REACTION).length <= 3);
    await host.leave();
});

test('garbage before any seat, and bad HTTP requests, leave the lobby standing', async () => {
    const rand = random(SEED + 1);
    for (let i = 0; i < 20; ++i) {
        const path = ['/', '/x/y', `/${'a'.repeat(int(rand, 300))}/b?sessionId=${int(rand, 1e6)}`, '/../../etc'][i % 4];
        const ws = new WebSocket(`ws://127.0.0.1:${lobby.port}${path}`);
        ws.on('error', () => {});
        await new Promise((resolve) => {
            ws.on('open', () => {
                ws.send(Uint8Array.from({ length: int(rand, 100) }, () => int(rand, 256)));
                setTimeout(() => { ws.terminate(); resolve(); }, 20);
            });
            ws.on('close', resolve);
        });
    }
    const bodies = ['{', 'null', '[]', '{"playerId":{"$gt":""}}', 'x'.repeat(20000)];
    for (const body of bodies) {
        for (const path of ['/matchmake/joinOrCreate/match', '/matchmake/create/match', '/lobby/players', '/matchmake/joinById/__proto__']) {
            const response = await fetch(`${lobby.url}${path}`, { method: 'POST', body, headers: { 'Content-Type': 'application/json' } }).catch(() => null);
            if (response) await response.text();
        }
    }
    // A body of no stated length is refused before anyone reads it.
    const chunked = await new Promise((resolve) => {
        const req = http.request(`${lobby.url}/matchmake/create/match`, { method: 'POST', headers: { 'Transfer-Encoding': 'chunked' } },
                                 (res) => { res.resume(); resolve(res.statusCode); });
        req.on('error', () => resolve(null));
        req.write('x'.repeat(1000));
    });
    assert.equal(chunked, 411);
    const health = await fetch(`${lobby.url}/lobby/health`);
    assert.equal(health.status, 200);
    assert.ok(lobby.alive());
});

function int(rand, n) {
    return Math.floor(rand() * n);
}
