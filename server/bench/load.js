// Load figures for the lobby (a benchmark, not a test): many bot players through the Colyseus
// SDK against one lobby process on its own Redis, all on loopback.
//
//   node bench/load.js [--matches 1000] [--seconds 20] [--turn-ms 2000] [--workers 4] [--games 2]
//   node bench/load.js --referee [--replays 20]      referee replays per core per second
//
// For a match load it prints the lobby process's CPU share and memory with the matches going,
// so matches per core and memory per match, and the latency of a SHOT from its sender's socket
// to the other player's (p50, p99). Each match plays a turn every --turn-ms: a SHOT and both
// HASHes, about ten times the pace of real play (a turn is 5 to 25 s), so a real core holds
// more matches than the figure. With --games N, N pairs of the real game (headless, its bot
// playing) meet through quick match on the same lobby while the bots load it, and play a whole
// 60 s match each; the figures add whether each pair's closing lines agree and how long they took.
import { fork, execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir, cpus } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
    const i = args.indexOf(`--${name}`);
    return i >= 0 ? Number(args[i + 1]) : fallback;
};
const here = fileURLToPath(import.meta.url);

if (process.env.LOAD_WORKER) {
    await worker();
} else if (args.includes('--referee')) {
    await refereeBench(opt('replays', 20));
} else {
    await matchBench({ matches: opt('matches', 1000), seconds: opt('seconds', 20), turnMs: opt('turn-ms', 2000), workers: opt('workers', 4),
                       games: opt('games', 0) });
}

function processStat(pid) {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    const ticks = Number(stat[11]) + Number(stat[12]);  // utime + stime
    const rss = Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) * 1024;
    return { cpuSeconds: ticks / 100, rss };
}

// The game's own binary: the release build, else the sanitizer one.
function gameBinary() {
    const root = join(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
    const game = ['build/release/flickball', 'build/asan/flickball'].map((p) => join(root, p)).find(existsSync);
    if (!game) throw new Error('build the game first (cmake --preset release && cmake --build --preset release)');
    return game;
}

// `pairs` pairs of real games through quick match on `ws`: each resolves to its closing line.
function realGames(pairs, ws) {
    const game = gameBinary();
    const dir = mkdtempSync(join(tmpdir(), 'load-games-'));
    const config = join(dir, 'lobby.toml');
    writeFileSync(config, `[online]\nserver_url = "${ws}"\n`);
    const started = Date.now();
    const runs = [];
    for (let i = 0; i < pairs * 2; ++i) {
        runs.push(new Promise((resolve) => {
            const child = spawn(game, ['--headless', '--autoplay', '--quick-match', '--config', config, '--seed', String(i + 1),
                                       '--set', 'GameTime=3', '--data-dir', join(dir, `player${i}`)],
                                { stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
            let out = '';
            child.stdout.on('data', (d) => { out += d; });
            const limit = setTimeout(() => child.kill('SIGKILL'), 240000);
            child.on('exit', (code) => {
                clearTimeout(limit);
                const line = out.trim().split('\n').at(-1) || '';
                console.error(`game ${i}: exit ${code} after ${((Date.now() - started) / 1000).toFixed(1)} s: ${line}`);
                resolve({ code, line, seconds: (Date.now() - started) / 1000 });
            });
        }));
    }
    return Promise.all(runs).finally(() => rmSync(dir, { recursive: true, force: true }));
}

// What two closing lines of one match share (the online fields differ by side).
function matchPart(line) { return line.split(' online=')[0]; }

async function matchBench({ matches, seconds, turnMs, workers, games }) {
    const { startRedis, startLobbyProcess } = await import('../test/support.js');
    const redis = await startRedis();
    const lobby = await startLobbyProcess(redis, { LOBBY_LOG: 'quiet', LOBBY_SHOT_CLOCK_SECONDS: '60', LOBBY_MESSAGES_PER_SECOND: '100' });
    try {
        const idle = processStat(lobby.child.pid);
        const per = Math.ceil(matches / workers);
        const children = [];
        for (let w = 0; w < workers; ++w) {
            const count = Math.min(per, matches - w * per);
            if (count <= 0) break;
            children.push(fork(here, [], {
                env: { ...process.env, LOAD_WORKER: '1', LOAD_URL: lobby.ws, LOAD_HTTP: lobby.url, LOAD_MATCHES: String(count), LOAD_TURN_MS: String(turnMs) },
                stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
            }));
        }
        const ask = (child, message) => new Promise((resolve) => { child.once('message', resolve); child.send(message); });
        const started = Date.now();
        await Promise.all(children.map((c) => ask(c, { do: 'start' })));
        const setupSeconds = (Date.now() - started) / 1000;
        await new Promise((r) => setTimeout(r, 3000));  // settle
        const before = processStat(lobby.child.pid);
        await Promise.all(children.map((c) => ask(c, { do: 'measure' })));
        const playing = games > 0 ? realGames(games, lobby.ws) : Promise.resolve([]);
        await new Promise((r) => setTimeout(r, seconds * 1000));
        const results = await Promise.all(children.map((c) => ask(c, { do: 'report' })));
        const afterStat = processStat(lobby.child.pid);
        // The real games play on to their whistle under the same load.
        const played = await playing;
        const lines = played.map((g) => matchPart(g.line)).sort();
        let agreeing = 0;
        for (let i = 0; i + 1 < lines.length; ++i)
            if (lines[i] === lines[i + 1] && lines[i].includes('finished=yes')) { ++agreeing; ++i; }
        const latencies = results.flatMap((r) => r.latencies).sort((a, b) => a - b);
        const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
        const share = (afterStat.cpuSeconds - before.cpuSeconds) / seconds;
        const relayed = latencies.length;
        console.log(JSON.stringify({
            matches, players: matches * 2, turnMs, seconds, setupSeconds,
            lobbyCpuShare: +share.toFixed(3),
            matchesPerCoreAtThisPace: share > 0 ? Math.round(matches / share) : null,
            rssIdleMiB: +(idle.rss / 2 ** 20).toFixed(1), rssLoadedMiB: +(afterStat.rss / 2 ** 20).toFixed(1),
            kibPerMatch: +((afterStat.rss - idle.rss) / matches / 1024).toFixed(1),
            shotsTimed: relayed, shotLatencyMs: { p50: +at(0.5).toFixed(2), p99: +at(0.99).toFixed(2), max: +latencies.at(-1).toFixed(2) },
            errors: results.reduce((n, r) => n + r.errors, 0),
            ...(games > 0 ? { realGames: { pairs: games, exitedZero: played.filter((g) => g.code === 0).length,
                                           pairsWithEqualClosingLines: agreeing,
                                           slowestSeconds: +Math.max(...played.map((g) => g.seconds)).toFixed(1) } } : {}),
        }, null, 2));
        for (const c of children) c.kill('SIGKILL');
    } finally {
        await lobby.kill();
        await redis.stop();
    }
}

async function worker() {
    const { Client } = await import('colyseus.js');
    const { Channel } = await import('../src/channels.js');
    const { readMessage, shotMessage, hashMessage, emptyMessage, Type } = await import('../src/wire.js');
    const count = Number(process.env.LOAD_MATCHES);
    const turnMs = Number(process.env.LOAD_TURN_MS);
    const sentAt = new Map();
    let seq = 0, measuring = false, errors = 0;
    const latencies = [];
    const matches = [];

    async function player(name) {
        const r = await fetch(`${process.env.LOAD_HTTP}/lobby/players`, { method: 'POST', body: JSON.stringify({ name }) });
        const p = await r.json();
        return { ...p, client: new Client(process.env.LOAD_URL, { headers: { Authorization: `Bearer ${p.token}` } }) };
    }
    async function oneMatch(i) {
        const [a, b] = await Promise.all([player(`a${i}`), player(`b${i}`)]);
        const roomA = await a.client.create('match', { playerId: a.playerId, invite: true });
        const code = await new Promise((resolve) => roomA.onMessage(Channel.LOBBY, (bytes) => {
            const m = JSON.parse(Buffer.from(bytes).toString());
            if (m.t === 'invite') resolve(m.code);
        }));
        const roomB = await b.client.joinById(code, { playerId: b.playerId });
        roomB.onMessage(Channel.LOBBY, () => {});
        const rooms = [roomA, roomB];
        const match = { rooms, turn: 1 };
        rooms.forEach((room, side) => {
            room.onMessage(Channel.GAME, (bytes) => {
                const m = readMessage(bytes);
                if (m.type === Type.SHOT) {
                    const t = sentAt.get(m.frame);
                    if (t !== undefined) {
                        if (measuring) latencies.push(Number(process.hrtime.bigint() - t) / 1e6);
                        sentAt.delete(m.frame);
                    }
                    room.sendBytes(Channel.GAME, hashMessage(m.turn, 1n));
                    rooms[1 - side].sendBytes(Channel.GAME, hashMessage(m.turn, 1n));
                }
            });
            room.onLeave(() => { errors++; });
        });
        roomB.sendBytes(Channel.GAME, emptyMessage(Type.HELLO));
        roomA.sendBytes(Channel.GAME, emptyMessage(Type.WELCOME));
        matches.push(match);
    }
    for (let i = 0; i < count; i += 50) {
        await Promise.all(Array.from({ length: Math.min(50, count - i) }, (_, k) => oneMatch(i + k).catch(() => { errors++; })));
    }
    // Each match plays a turn every turnMs, the matches spread evenly over that time.
    matches.forEach((match, i) => {
        setTimeout(() => setInterval(() => {
            const side = (match.turn - 1) % 2;
            const id = ++seq;
            sentAt.set(id, process.hrtime.bigint());
            match.rooms[side].sendBytes(Channel.GAME, shotMessage({ turn: match.turn, frame: id, disc: 1, pullX: 500 }));
            match.turn += 1;
        }, turnMs), (i * turnMs) / matches.length);
    });
    process.on('message', (m) => {
        if (m.do === 'start') process.send({ ok: true });
        else if (m.do === 'measure') { measuring = true; process.send({ ok: true }); }
        else if (m.do === 'report') { measuring = false; process.send({ latencies, errors }); }
    });
}

async function refereeBench(replays) {
    const { replayRecording } = await import('../src/referee.js');
    const root = join(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
    const game = ['build/release/flickball', 'build/asan/flickball'].map((p) => join(root, p)).find(existsSync);
    if (!game) throw new Error('build the game first (cmake --preset release && cmake --build --preset release)');
    const dir = mkdtempSync(join(tmpdir(), 'referee-bench-'));
    try {
        const file = join(dir, 'match.recording');
        // A three-minute match (the game's standard length), recorded by the game itself.
        execFileSync(game, ['--headless', '--scene', 'Game-c#', '--autoplay', '--seed', '3', '--data-dir', join(dir, 'data'), '--record', file],
                     { stdio: 'ignore', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
        const text = readFileSync(file, 'utf8');
        const cores = cpus().length;
        const started = process.hrtime.bigint();
        const cpuBefore = process.resourceUsage();
        for (let i = 0; i < replays; ++i) {
            const r = await replayRecording(game, text, { timeLimitSeconds: 120, maxOutputBytes: 1 << 20 });
            if (r.error) throw new Error(r.error);
        }
        const wall = Number(process.hrtime.bigint() - started) / 1e9;
        const cpu = process.resourceUsage();
        const childCpu = (cpu.userCPUTime + cpu.systemCPUTime - cpuBefore.userCPUTime - cpuBefore.systemCPUTime) / 1e6;
        console.log(JSON.stringify({
            game, recordingBytes: text.length, replays, wallSeconds: +wall.toFixed(2),
            secondsPerReplay: +(wall / replays).toFixed(3), replaysPerCorePerSecond: +(replays / wall).toFixed(2),
            refereeProcessCpuSeconds: +childCpu.toFixed(2), coresOnMachine: cores,
        }, null, 2));
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}
