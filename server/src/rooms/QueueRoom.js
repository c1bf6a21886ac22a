// A player waiting for a quick match: one room per waiting player, which holds its ticket in
// the queue while the player is connected, shows the wait and the rating window every second,
// and hands the player the match room when the matcher pairs the ticket. Leaving the room (the
// cancel button) takes the ticket out.
import { lobbyBytes, readLobby, Channel } from '../channels.js';
import { foundChannel, ratingWindow } from '../matchmaking.js';
import { readRating } from '../ratings.js';
import { services } from '../services.js';
import { GuardedRoom } from './GuardedRoom.js';
import { MatchRoom } from './MatchRoom.js';

export class QueueRoom extends GuardedRoom {
    static onAuth(token, options) {
        return MatchRoom.onAuth(token, options);
    }

    onCreate() {
        const s = services();
        this.config = s.config;
        this.queue = s.queue;
        this.redis = s.redis;
        this.maxClients = 1;
        this.waiting = null;
    }

    async onJoin(client, _options, auth) {
        this.guard(client);
        const { rating } = await readRating(this.redis, auth.playerId);
        const { ticket, since } = await this.queue.join(auth.playerId, auth.name, rating);
        this.waiting = { client, playerId: auth.playerId, ticket, since, rating };
        const channel = foundChannel(auth.playerId, ticket);
        this.unsubscribe = () => this.presence.unsubscribe(channel);
        await this.presence.subscribe(channel, (found) => this.found(found));
        this.send(client, { t: 'queued', rating: Math.round(rating), window: this.config.queueBaseWindow });
        this.ticker = this.clock.setInterval(() => this.tick(), 1000);
    }

    tick() {
        const w = this.waiting;
        if (!w) return;
        this.queue.refresh(w.playerId, w.ticket).catch(() => {});
        const waited = Date.now() - w.since;
        this.send(w.client, { t: 'waiting', seconds: Math.floor(waited / 1000), window: Math.round(ratingWindow(waited, this.config)) });
    }

    found(found) {
        const w = this.waiting;
        if (!w) return;
        this.waiting = null;
        this.ticker?.clear();
        this.send(w.client, { t: 'found', ...found });
    }

    onChannel(client, channel, payload) {
        const message = channel === Channel.LOBBY ? readLobby(payload) : null;
        if (!message) return this.violation(client, 'not a queue message');
        if (message.t === 'cancel') client.leave(4000);
    }

    send(client, message) {
        client.sendBytes(Channel.LOBBY, lobbyBytes(message));
    }

    async onLeave() {
        this.ticker?.clear();
        const w = this.waiting;
        this.waiting = null;
        if (w) await this.queue.leave(w.playerId, w.ticket).catch(() => {});
    }

    onDispose() {
        this.unsubscribe?.();
    }
}
