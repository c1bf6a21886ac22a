// npm start: one lobby process, configured from the environment (README, "Lobby server").
import { readConfig } from './config.js';
import { log } from './log.js';
import { startLobby } from './server.js';

const lobby = await startLobby(readConfig());
let stopping = false;
for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, async () => {
        if (stopping) return;
        stopping = true;
        log.info(`${signal}: handing the matches on and stopping`);
        await lobby.close().catch((e) => log.error(e.stack || String(e)));
        process.exit(0);
    });
}
