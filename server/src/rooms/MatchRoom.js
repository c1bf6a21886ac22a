// One online match between two players. The room relays the game's messages unchanged and
// keeps what neither game may decide for itself: whose turn it is (turns alternate, side 0
// plays turn 1), the turn clock, the reaction rate, and the end: a forfeit after the grace away,
// a closing line from each game, or the room's own verdict. Its state is in Redis as it goes,
// so a room on another process can take the match over if this one's process dies.
import { matchMaker, ServerError } from '@colyseus/core';
import { randomInt } from 'node:crypto';

import { Channel, lobbyBytes, readLobby } from '../channels.js';
import { log } from '../log.js';
import { resumeRoomId } from '../matches.js';
import { readRating } from '../ratings.js';
import { services } from '../services.js';
import { emptyMessage, pullWithin, readMessage, timeoutMessage, Type } from '../wire.js';
import { Bucket, GuardedRoom } from './GuardedRoom.js';

export const CODE_ALPHABET = '23456789ABCDEFGHJKMNPQRSTUVWXYZ';  // as online/MatchCode.h
export const CODE_LENGTH = 6;
export const inviteKey = (code) => `lobby:invite:${code}`;
const MAX_LINE_BYTES = 512;
const MAX_BUFFERED = 512;   // messages kept for a player who is away
const HASHES_KEPT = 16;     // turns whose hashes are still compared

/// The close code of a room whose process is going away: resume the match (see the README).
export const CLOSE_MOVED = 4100;

export const Errors = Object.freeze({ AUTH: 4215, CRITERIA: 4211, NOT_FOUND: 4212, UNHANDLED: 4213, EXPIRED: 4214 });

export function newInviteCode() {
    let code = '';
    for (let i = 0; i < CODE_LENGTH; ++i) code += CODE_ALPHABET[randomInt(CODE_ALPHABET.length)];
    return code;
}

const moverOf = (turn) => (turn - 1) % 2;
const toHex = (bytes) => Buffer.from(bytes).toString('hex');

function cleanLine(line) {
    return typeof line === 'string' && line.length > 0 && Buffer.byteLength(line, 'utf8') <= MAX_LINE_BYTES &&
        !/[\u0000-\u001f\u007f-\u009f]|\p{Cs}/u.test(line);
}

export class MatchRoom extends GuardedRoom {
    static async onAuth(token, options) {
        const who = await services().identity.verify(options?.playerId, token);
        if (!who) throw new ServerError(Errors.AUTH, 'unknown player or wrong token');
        return who;
    }

    async onCreate(options) {
        const s = services();
        this.config = s.config;
        this.store = s.matches;
        this.redis = s.redis;
        this.maxClients = 4;  // two players, and room for one of them to take a seat over from a new connection
        this.sides = [null, null];
        this.phase = 'waiting';
        this.turn = 1;
        this.turnPlayed = false;
        this.hashes = new Map();
        this.hashAgreed = 0;
        this.hashDisagreed = 0;
        this.endedBy = null;
        this.timers = {};

        if (options.invite) {
            this.kind = 'invite';
            this.rated = false;
            for (;;) {
                const code = newInviteCode();
                if ((await this.redis.set(inviteKey(code), '1', 'EX', Math.ceil(this.config.inviteSeconds), 'NX')) === 'OK') {
                    this.code = code;
                    break;
                }
            }
            this.roomId = this.code;
            this.expiresAt = Date.now() + this.config.inviteSeconds * 1000;
            this.timers.invite = this.clock.setTimeout(() => this.inviteExpired(), this.config.inviteSeconds * 1000);
        } else if (options.resume !== undefined) {
            const match = await this.store.load(options.resume);
            if (!match) throw new ServerError(Errors.NOT_FOUND, 'no match to resume');
            if (match.status !== 'playing') throw new ServerError(Errors.NOT_FOUND, 'the match is over');
            if (await this.store.roomAlive(match.matchId))
                throw new ServerError(Errors.UNHANDLED, 'the match is still open: reconnect to it');
            const epoch = match.epoch + 1;
            this.roomId = resumeRoomId(match.matchId, epoch);
            if (!(await this.store.claimRoom(match.matchId, epoch, this.roomId, matchMaker.processId)))
                throw new ServerError(Errors.UNHANDLED, `the match is taken over already: join ${this.roomId}`);
            this.adopt(match, epoch);
            this.turn = match.turn;
            this.turnPlayed = match.turnPlayed;
            this.startedAt = match.startedAt;
            // Whoever is not back in time loses, as in any other room.
            this.timers.absent = this.clock.setTimeout(() => this.absentTooLong(), this.config.forfeitSeconds * 1000);
        } else if (typeof options.matchId === 'string' && typeof options.claim === 'string') {
            const match = await this.store.load(options.matchId);
            if (!match || match.claim !== options.claim || match.epoch !== 0 || match.status !== 'playing')
                throw new ServerError(Errors.CRITERIA, 'no such match');
            if (!(await this.store.claimRoom(match.matchId, 0, this.roomId, matchMaker.processId))) throw new ServerError(Errors.CRITERIA, 'no such match');
            this.adopt(match, 0);
            this.timers.join = this.clock.setTimeout(() => this.noShow(), this.config.joinSeconds * 1000);
        } else {
            throw new ServerError(Errors.CRITERIA, 'a match comes from quick match, an invite or a resume');
        }
        // Reached by its id only: a matchmaking search for any open match never finds one.
        await this.setPrivate(true);
        this.timers.longest = this.clock.setTimeout(() => this.end('abandoned', null, 'the match went on too long'),
                                                    this.config.maxMatchMinutes * 60000);
    }

    adopt(match, epoch) {
        this.matchId = match.matchId;
        this.kind = match.kind;
        this.rated = match.rated;
        this.epoch = epoch;
        this.sides = match.players.map((p) => this.newSide(p));
    }

    newSide(player) {
        return {
            playerId: player.playerId, name: player.name, rating: player.rating,
            client: null, away: false, reconnection: null, buffer: [],
            report: null, recording: [], recordingBytes: 0,
            reactions: new Bucket(this.config.reactionBurst, this.config.reactionsPerSecond),
        };
    }

    // ---- joining and leaving

    async onJoin(client, _options, auth) {
        this.guard(client);
        let side = this.sides.findIndex((s) => s && s.playerId === auth.playerId);
        if (side < 0 && this.kind === 'invite' && this.phase === 'waiting') {
            side = this.sides[0] ? 1 : 0;
            if (side === 1 && Date.now() >= this.expiresAt) throw new ServerError(Errors.EXPIRED, 'this match code has expired');
            const rating = (await readRating(this.redis, auth.playerId)).rating;
            this.sides[side] = this.newSide({ playerId: auth.playerId, name: auth.name, rating });
        }
        if (side < 0) throw new ServerError(Errors.AUTH, 'this match is not yours');
        const s = this.sides[side];
        if (s.client && s.client !== client) {
            // The same player again from a newer connection: it takes the side over.
            const old = s.client;
            old.userData.superseded = true;
            old.sendBytes(Channel.GAME, emptyMessage(Type.SUPERSEDED));
            old.leave(4000);
        }
        if (s.reconnection) {
            s.superseded = true;
            s.reconnection.reject(new Error('superseded'));
            s.reconnection = null;
        }
        s.client = client;
        s.away = false;
        client.userData.side = side;

        if (this.kind === 'invite' && this.phase === 'waiting' && side === 0)
            this.sendLobby(side, { t: 'invite', code: this.code, expiresIn: Math.max(0, Math.round((this.expiresAt - Date.now()) / 1000)) });
        if (this.sides.every((p) => p && p.client) && this.phase === 'waiting') {
            await this.begin();
        } else if (this.phase !== 'waiting') {
            this.sendStart(side);
            this.flush(side);
            this.sendLobby(1 - side, { t: 'opponent', state: 'back' });
        }
    }

    async begin() {
        if (this.kind === 'invite' && !this.matchId) {
            this.timers.invite?.clear();
            await this.redis.del(inviteKey(this.code));
            const players = this.sides.map(({ playerId, name, rating }) => ({ playerId, name, rating }));
            const { matchId } = await this.store.create('invite', false, players);
            this.matchId = matchId;
            this.epoch = 0;
            await this.store.claimRoom(matchId, 0, this.roomId, matchMaker.processId);
        }
        this.timers.join?.clear();
        this.timers.absent?.clear();
        this.phase = 'starting';
        // Side 0's game answers side 1's HELLO with its WELCOME; the clock runs from there.
        this.timers.starting = this.clock.setTimeout(() => this.end('abandoned', null, 'the match did not start'),
                                                     this.config.joinSeconds * 1000);
        for (const side of [0, 1]) this.sendStart(side);
        log.info(`room ${this.roomId}: match ${this.matchId} (${this.kind}) starts`);
    }

    sendStart(side) {
        this.sendLobby(side, {
            t: 'start', matchId: this.matchId, side, kind: this.kind, rated: this.rated,
            resumeRoom: resumeRoomId(this.matchId, this.epoch + 1),
            players: this.sides.map((p) => ({ name: p.name, rating: Math.round(p.rating) })),
            turn: this.turn, shotClockSeconds: this.config.shotClockSeconds, forfeitSeconds: this.config.forfeitSeconds,
        });
    }

    onLeave(client, consented) {
        const side = client.userData?.side;
        if (side === undefined || client.userData.superseded || this.handingOver) return;
        const s = this.sides[side];
        if (!s || s.client !== client) return;
        const live = this.phase === 'starting' || this.phase === 'playing';
        if (this.phase === 'ended' || this.phase === 'reporting') {
            s.client = null;
            return;
        }
        if (client.userData.kicked || consented) {
            s.client = null;
            if (live) return this.end('forfeit', side, client.userData.kicked ? 'too many bad messages' : 'left the match');
            if (this.phase === 'waiting') return this.disconnect();
            return;
        }
        return this.awayFrom(client, side);
    }

    async awayFrom(client, side) {
        const s = this.sides[side];
        s.away = true;
        s.superseded = false;
        this.sendLobby(1 - side, { t: 'opponent', state: 'away', seconds: this.config.forfeitSeconds });
        try {
            s.reconnection = this.allowReconnection(client, this.config.forfeitSeconds);
            // The new connection's client; until it acknowledges its join, what it is sent waits.
            s.client = await s.reconnection;
            s.reconnection = null;
            s.away = false;
            this.sendStart(side);
            this.flush(side);
            this.sendLobby(1 - side, { t: 'opponent', state: 'back' });
        } catch {
            s.reconnection = null;
            if (s.superseded) return;
            s.client = null;
            if (this.phase === 'starting' || this.phase === 'playing') this.end('forfeit', side, 'away too long');
            else if (this.phase === 'waiting') this.disconnect();
        }
    }

    absentTooLong() {
        const missing = [0, 1].filter((side) => !this.sides[side].client);
        if (this.phase !== 'waiting') return;
        if (missing.length === 1) this.end('forfeit', missing[0], 'away too long');
        else this.disconnect();
    }

    noShow() {
        if (this.phase !== 'waiting') return;
        this.store.redis.hset(`lobby:match:${this.matchId}`, 'status', 'cancelled').catch(() => {});
        this.phase = 'ended';
        for (const side of [0, 1]) this.sendLobby(side, { t: 'ended', by: 'no-show', matchId: this.matchId });
        this.disconnect();
    }

    inviteExpired() {
        if (this.phase !== 'waiting') return;
        this.sendLobby(0, { t: 'expired', code: this.code });
        this.disconnect();
    }

    // A process that is shutting down hands its matches on: the players resume them on another.
    async onBeforeShutdown() {
        this.handingOver = this.phase !== 'ended' && this.phase !== 'waiting';
        if (this.handingOver) await this.store.release(this.matchId).catch(() => {});
        this.disconnect(this.handingOver ? CLOSE_MOVED : 4000);
    }

    onDispose() {
        for (const t of Object.values(this.timers)) t?.clear?.();
        if (this.turnTimer) this.turnTimer.clear();
        if (this.code && this.phase === 'waiting') return this.redis.del(inviteKey(this.code)).catch(() => {});
    }

    // ---- what clients send

    onChannel(client, channel, payload) {
        const side = client.userData.side;
        if (side === undefined) return;
        if (channel === Channel.GAME) {
            const message = readMessage(payload);
            if (message.error) return this.violation(client, message.error);
            return this.onGame(side, message, payload);
        }
        if (channel === Channel.RECORDING) return this.onRecording(client, side, payload);
        const lobby = readLobby(payload);
        if (!lobby) return this.violation(client, 'unreadable lobby message');
        if (lobby.t === 'result') return this.onReport(client, side, lobby.line);
    }

    onGame(side, m, bytes) {
        const playing = this.phase === 'playing';
        const live = this.phase === 'starting' || playing;
        switch (m.type) {
        case Type.HELLO:
            if (live && side === 1) this.relay(side, bytes);
            return;
        case Type.WELCOME:
            if (!live || side !== 0) return;
            this.relay(side, bytes);
            if (this.phase === 'starting') this.play();
            return;
        case Type.REFUSED:
        case Type.RESYNC:
            if (live && side === 0) this.relay(side, bytes);
            return;
        case Type.SHOT:
        case Type.TIMEOUT:
            if (playing) this.onTurnInput(side, m, bytes);
            return;
        case Type.HASH:
            if (playing || this.phase === 'reporting') this.onHash(side, m, bytes);
            return;
        case Type.REACTION:
            if (this.phase !== 'waiting' && this.sides[side].reactions.take()) this.relay(side, bytes, false);
            return;
        case Type.FORFEIT:
            if (!live) return;
            this.relay(side, bytes);
            this.end('forfeit', side, 'gave up');
            return;
        case Type.BYE:
            if (this.phase !== 'waiting') this.relay(side, bytes, false);
            return;
        case Type.REMATCH_OFFER:
        case Type.REMATCH_ACCEPT:
            if (this.phase === 'ended') this.relay(side, bytes, false);
            return;
        default:
            return;  // SUPERSEDED comes from the room only
        }
    }

    play() {
        this.timers.starting?.clear();
        this.phase = 'playing';
        if (!this.startedAt) {
            this.startedAt = Date.now();
            this.store.started(this.matchId, this.startedAt).catch(() => {});
        }
        this.armClock();
    }

    onTurnInput(side, m, bytes) {
        // The next mover may play as soon as the last turn was played: its game has settled.
        if (this.turnPlayed && m.turn === this.turn + 1 && side === moverOf(this.turn + 1)) this.advance();
        if (m.turn !== this.turn || side !== moverOf(this.turn) || this.turnPlayed) return;
        if (m.type === Type.SHOT &&
            (m.disc >= this.config.discsPerSide || !pullWithin(m.pullX, m.pullY, this.config.maxPull)))
            return;
        this.turnPlayed = true;
        this.relay(side, bytes);
        this.armClock();
    }

    onHash(side, m, bytes) {
        if (m.turn < 1 || m.turn > this.turn || (m.turn === this.turn && !this.turnPlayed)) return;
        const pair = this.hashes.get(m.turn) || [null, null];
        if (pair[side] !== null) return;
        pair[side] = m.hash;
        this.hashes.set(m.turn, pair);
        this.relay(side, bytes);
        if (pair[0] !== null && pair[1] !== null) {
            if (pair[0] === pair[1]) this.hashAgreed++;
            else this.hashDisagreed++;
            this.hashes.delete(m.turn);
        }
        for (const t of this.hashes.keys()) if (t < this.turn - HASHES_KEPT) this.hashes.delete(t);
        if (m.turn === this.turn && this.phase === 'playing') this.advance();
    }

    advance() {
        this.turn += 1;
        this.turnPlayed = false;
        this.persistTurn();
        this.armClock();
    }

    // The shot clock while a turn waits for its mover; the settling allowance once it is played.
    armClock() {
        this.turnTimer?.clear();
        this.turnTimer = null;
        if (this.phase !== 'playing') return;
        if (!this.turnPlayed) {
            const turn = this.turn;
            this.turnTimer = this.clock.setTimeout(() => this.roomTimeout(turn),
                                                   (this.config.shotClockSeconds + this.config.clockMarginSeconds) * 1000);
        } else {
            this.turnTimer = this.clock.setTimeout(() => this.advance(), this.config.settleSeconds * 1000);
        }
    }

    roomTimeout(turn) {
        if (this.phase !== 'playing' || this.turn !== turn || this.turnPlayed) return;
        const bytes = timeoutMessage(turn);
        this.turnPlayed = true;
        for (const side of [0, 1]) this.deliver(side, bytes);
        this.note('room', bytes);
        this.armClock();
    }

    onReport(client, side, line) {
        const s = this.sides[side];
        if (!cleanLine(line)) return this.violation(client, 'unreadable closing line');
        if (s.report !== null || !(this.phase === 'playing' || this.phase === 'reporting')) return;
        s.report = line;
        if (this.phase === 'playing') {
            this.phase = 'reporting';
            this.turnTimer?.clear();
            this.timers.report = this.clock.setTimeout(() => this.end('report'), this.config.reportSeconds * 1000);
        }
        if (this.sides.every((p) => p.report !== null)) this.end('report');
    }

    onRecording(client, side, payload) {
        const s = this.sides[side];
        if (!(this.phase === 'playing' || this.phase === 'reporting') || s.report !== null) return;
        if (s.recordingBytes + payload.length > this.config.maxRecordingBytes) return this.violation(client, 'recording too large');
        s.recording.push(Buffer.from(payload));
        s.recordingBytes += payload.length;
    }

    // ---- sending

    relay(from, bytes, note = true) {
        this.deliver(1 - from, bytes);
        if (note) this.note(from, bytes);
    }

    deliver(side, bytes) {
        const s = this.sides[side];
        if (!s) return;
        if (s.client && !s.away) {
            s.client.sendBytes(Channel.GAME, bytes);
        } else {
            s.buffer.push(Uint8Array.from(bytes));
            if (s.buffer.length > MAX_BUFFERED) s.buffer.shift();
        }
    }

    flush(side) {
        const s = this.sides[side];
        const pending = s.buffer;
        s.buffer = [];
        for (const bytes of pending) s.client.sendBytes(Channel.GAME, bytes);
    }

    sendLobby(side, message) {
        const s = this.sides[side];
        if (s?.client && !s.away) s.client.sendBytes(Channel.LOBBY, lobbyBytes(message));
    }

    note(from, bytes) {
        if (!this.matchId) return;
        const at = this.startedAt ? Date.now() - this.startedAt : 0;
        this.store.note(this.matchId, { from, at, turn: this.turn, message: toHex(bytes) },
                        { turn: this.turn, turnPlayed: this.turnPlayed }).catch(() => {});
    }

    persistTurn() {
        if (!this.matchId) return;
        this.redis.hset(`lobby:match:${this.matchId}`, 'turn', this.turn, 'turnPlayed', this.turnPlayed ? 1 : 0).catch(() => {});
    }

    // ---- the end

    /// `by`: "report" (the games' closing lines), "forfeit" (`loser` gave up or stayed away) or
    /// "abandoned" (the room ends it unrated).
    async end(by, loser = null, reason = '') {
        if (this.phase === 'ended') return;
        this.phase = 'ended';
        this.endedBy = by;
        this.turnTimer?.clear();
        for (const t of Object.values(this.timers)) t?.clear?.();
        for (const side of [0, 1]) this.sendLobby(side, { t: 'ended', by, loser, reason, matchId: this.matchId });
        log.info(`room ${this.roomId}: match ${this.matchId} ends (${by}${loser !== null ? `, side ${loser} loses` : ''}${reason ? `: ${reason}` : ''})`);
        if (!this.matchId) return;
        this.autoDispose = false;  // until the record is safe
        const record = {
            matchId: this.matchId, kind: this.kind, rated: this.rated,
            players: this.sides.map(({ playerId, name, rating }) => ({ playerId, name, rating })),
            startedAt: this.startedAt ?? null, endedAt: Date.now(), rooms: this.epoch + 1,
            end: { by, loser, reason },
            reports: this.sides.map((s) => s.report),
            hashes: { agreed: this.hashAgreed, disagreed: this.hashDisagreed },
        };
        const recordings = this.sides.map((s) => (s.recordingBytes > 0 ? Buffer.concat(s.recording) : null));
        for (let attempt = 0; ; ++attempt) {
            try {
                record.inputs = await this.store.inputs(this.matchId);
                await this.store.finish(this.matchId, record, recordings);
                break;
            } catch (e) {
                if (attempt % 10 === 0) log.warn(`room ${this.roomId}: the record of match ${this.matchId} waits for Redis: ${e.message}`);
                await new Promise((r) => setTimeout(r, 500));
            }
        }
        this.autoDispose = true;
    }
}
