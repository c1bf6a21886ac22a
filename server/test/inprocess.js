// A lobby inside the test's own process, booted with Colyseus's testing tools, so a test can
// look into its rooms; the same rooms, routes and matcher as `npm start`.
import { boot } from '@colyseus/testing';
import { RedisDriver } from '@colyseus/redis-driver';
import { RedisPresence } from '@colyseus/redis-presence';

import { readConfig } from '../src/config.js';
import { httpRoutes } from '../src/http.js';
import { defineRooms, startLobbyLoops } from '../src/server.js';
import { closeServices, setupServices } from '../src/services.js';
import { freePort, lobbyEnv } from './support.js';

export async function bootLobby(redis, env = {}) {
    const services = setupServices(readConfig(lobbyEnv(redis, env)));
    const port = await freePort();
    const colyseus = await boot({
        options: { presence: new RedisPresence(redis.url), driver: new RedisDriver(redis.url) },
        initializeGameServer: (gameServer) => defineRooms(gameServer),
        initializeExpress: (app) => {
            const routes = httpRoutes(services);
            app.use((req, res, next) => (req.url.startsWith('/lobby/') ? routes(req, res) : next()));
        },
    }, port);
    const stopLoops = startLobbyLoops(services);
    return {
        colyseus, services, port,
        url: `http://127.0.0.1:${port}`, ws: `ws://127.0.0.1:${port}`,
        room: (roomId) => colyseus.getRoomById(roomId),
        close: async () => {
            await stopLoops();
            await colyseus.shutdown();
            await closeServices();
        },
    };
}
