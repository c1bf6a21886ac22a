// npm run referee: one referee worker; run more of them for more replays at once.
import { readRefereeConfig } from './config.js';
import { log } from './log.js';
import { runReferee } from './referee.js';

const controller = new AbortController();
for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => {
        log.info(`${signal}: the referee stops after the record in hand`);
        controller.abort();
    });
}
await runReferee(readRefereeConfig(), { signal: controller.signal });
process.exit(0);
