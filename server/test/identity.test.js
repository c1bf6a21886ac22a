// Identity: a player id and a secret token on first contact, a name within its limits, the token
// checked on every request and never kept or written out in the clear.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Bot, startLobbyProcess, startRedis } from './support.js';

let redis, lobby;
before(async () => {
    redis = await startRedis();
    lobby = await startLobbyProcess(redis);
});
after(async () => {
    await lobby?.kill();
    await redis?.stop();
});

const post = (path, body) => fetch(`${lobby.url}${path}`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: typeof body === 'string' ? body : JSON.stringify(body),
});

test('names: the player chooses one, within 32 bytes and without control characters', async () => {
    const cases = [
        // [name as JSON, accepted]
        ['"Ann"', true],
        ['"Zoë Ångström"', true],
        [JSON.stringify('é'.repeat(16)), true],   // 32 bytes
        [JSON.stringify('é'.repeat(16) + 'x'), false],
        [JSON.stringify('x'.repeat(33)), false],
        ['""', false],
        ['"   "', false],
        ['"tab\\there"', false],
        ['"bell\\u0007"', false],
        ['"c1\\u0085"', false],
        ['"lone \\ud800"', false],
        ['42', false],
        ['null', false],
    ];
    for (const [name, ok] of cases) {
        const response = await post('/lobby/players', `{"name":${name}}`);
        assert.equal(response.status, ok ? 201 : 400, name);
        const body = await response.json();
        if (ok) {
            assert.equal(body.name, JSON.parse(name));
            assert.match(body.playerId, /^[A-Za-z0-9_-]{22}$/);
            assert.match(body.token, /^[A-Za-z0-9_-]{43}$/);
        } else {
            assert.ok(body.error);
        }
    }
});

test('the token proves the player, is stored only hashed and is never logged', async () => {
    const bot = await Bot.create(lobby, 'Secret');
    const { playerId, token } = bot.player;
    const me = (t, id = playerId) => fetch(`${lobby.url}/lobby/players/me`, { headers: { Authorization: `Bearer ${t}`, 'X-Player-Id': id } });
    assert.equal((await me(token)).status, 200);
    assert.deepEqual(await (await me(token)).json(), { playerId, name: 'Secret', rating: 1500, rd: 350, vol: 0.06, matches: 0 });
    assert.equal((await me(token.slice(0, -1) + (token.endsWith('A') ? 'B' : 'A'))).status, 401);
    assert.equal((await me('')).status, 401);
    const other = await Bot.create(lobby, 'Other');
    assert.equal((await me(token, other.player.playerId)).status, 401);

    const rename = await fetch(`${lobby.url}/lobby/players/me/name`, {
        method: 'PUT', headers: { Authorization: `Bearer ${token}`, 'X-Player-Id': playerId }, body: JSON.stringify({ name: 'Renamed' }),
    });
    assert.equal(rename.status, 200);
    assert.equal((await (await me(token)).json()).name, 'Renamed');

    // A room refuses a wrong token; a right one gets a seat.
    const impostor = new Bot(lobby.ws, { ...bot.player, token: other.player.token });
    await assert.rejects(impostor.invite(), /wrong token/);
    await bot.invite();
    await bot.lobbyMessage('invite');
    await bot.leave();

    const r = redis.client();
    try {
        for (const key of await r.keys('*')) {
            const type = await r.type(key);
            const dump = type === 'hash' ? JSON.stringify(await r.hgetall(key)) : type === 'string' ? await r.get(key) : '';
            assert.ok(!dump.includes(token), `the token is stored in ${key}`);
        }
    } finally {
        r.disconnect();
    }
    assert.ok(!lobby.output().includes(token), 'the token is in the log');
});
