// Everything the lobby reads from its environment, with the defaults a real deployment uses.
// Tests shorten the clocks through the same variables.

function number(env, name, fallback, { min = -Infinity, max = Infinity, integer = false } = {}) {
    const raw = env[name];
    if (raw === undefined || raw === '') return fallback;
    const value = Number(raw);
    if (!Number.isFinite(value) || value < min || value > max || (integer && !Number.isInteger(value)))
        throw new Error(`${name}=${raw} is not a ${integer ? 'whole ' : ''}number between ${min} and ${max}`);
    return value;
}

export function readConfig(env = process.env) {
    const port = number(env, 'LOBBY_PORT', 2567, { min: 0, max: 65535, integer: true });
    const host = env.LOBBY_HOST || '127.0.0.1';
    return {
        host,
        port,
        // The address clients reach this very process at ("host:port"), when it differs from the
        // address they asked the matchmaker at; every process behind one name needs its own.
        publicAddress: env.LOBBY_PUBLIC_ADDRESS || undefined,
        redisUrl: env.REDIS_URL || 'redis://127.0.0.1:6379',

        // The turn clock: the longest shot clock any team has (15 s and a bonus of up to 10 s),
        // the margin past it before the room times the mover out, and how long a played turn may
        // take to settle before the next turn's clock runs without the players' hashes.
        shotClockSeconds: number(env, 'LOBBY_SHOT_CLOCK_SECONDS', 25, { min: 0.1 }),
        clockMarginSeconds: number(env, 'LOBBY_CLOCK_MARGIN_SECONDS', 5, { min: 0 }),
        settleSeconds: number(env, 'LOBBY_SETTLE_SECONDS', 20, { min: 0.1 }),
        // A turn's pull may be at most this long (world units; the game's longest aiming drag).
        maxPull: number(env, 'LOBBY_MAX_PULL', 3, { min: 0.001, max: 16384 }),
        discsPerSide: number(env, 'LOBBY_DISCS_PER_SIDE', 5, { min: 1, max: 255, integer: true }),
        // Away from a started match this long and it is lost by forfeit.
        forfeitSeconds: number(env, 'LOBBY_FORFEIT_SECONDS', 60, { min: 0.1 }),
        // How long both players have to reach a match room made for them.
        joinSeconds: number(env, 'LOBBY_JOIN_SECONDS', 30, { min: 0.1 }),
        // After the first closing line, how long the room waits for the other.
        reportSeconds: number(env, 'LOBBY_REPORT_SECONDS', 30, { min: 0.1 }),
        // A match still going after this long ends unrated.
        maxMatchMinutes: number(env, 'LOBBY_MAX_MATCH_MINUTES', 30, { min: 0.01 }),

        // Reactions: a bucket of this many, refilled at this rate.
        reactionBurst: number(env, 'LOBBY_REACTION_BURST', 3, { min: 1, integer: true }),
        reactionsPerSecond: number(env, 'LOBBY_REACTIONS_PER_SECOND', 0.5, { min: 0 }),
        // Any message: a bucket of this many, refilled at this rate; past it messages are dropped.
        messageBurst: number(env, 'LOBBY_MESSAGE_BURST', 60, { min: 1, integer: true }),
        messagesPerSecond: number(env, 'LOBBY_MESSAGES_PER_SECOND', 30, { min: 0 }),
        // Dropped malformed, oversized or flooding messages before the sender is disconnected.
        maxViolations: number(env, 'LOBBY_MAX_VIOLATIONS', 20, { min: 1, integer: true }),
        // A player's uploaded recording of the match, at most this large.
        maxRecordingBytes: number(env, 'LOBBY_MAX_RECORDING_BYTES', 8 << 20, { min: 1024, integer: true }),

        // Quick match: the rating window starts at the base, widens to the maximum over the time.
        queueBaseWindow: number(env, 'LOBBY_QUEUE_BASE_WINDOW', 100, { min: 0 }),
        queueMaxWindow: number(env, 'LOBBY_QUEUE_MAX_WINDOW', 400, { min: 0 }),
        queueWidenSeconds: number(env, 'LOBBY_QUEUE_WIDEN_SECONDS', 30, { min: 0.001 }),
        matchIntervalMs: number(env, 'LOBBY_MATCH_INTERVAL_MS', 250, { min: 10, integer: true }),
        queueRoomSize: number(env, 'LOBBY_QUEUE_ROOM_SIZE', 200, { min: 1, integer: true }),

        inviteSeconds: number(env, 'LOBBY_INVITE_SECONDS', 600, { min: 0.1 }),
        nameBytes: 32,
    };
}

export function readRefereeConfig(env = process.env) {
    return {
        redisUrl: env.REDIS_URL || 'redis://127.0.0.1:6379',
        game: env.REFEREE_GAME || '../build/release/flickball',
        timeLimitSeconds: number(env, 'REFEREE_TIME_LIMIT_SECONDS', 120, { min: 0.1 }),
        // A record another worker took and never finished is taken over after this long.
        claimIdleSeconds: number(env, 'REFEREE_CLAIM_IDLE_SECONDS', 300, { min: 0.1 }),
        consumer: env.REFEREE_NAME || `referee-${process.pid}`,
        maxOutputBytes: 1 << 20,
    };
}
