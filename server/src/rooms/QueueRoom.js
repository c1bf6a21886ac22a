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
        this.waiting = { client, playerId: auth.playerId, name: auth.name, since, rating };
        await this.listen(ticket);
        this.send(client, { t: 'queued', rating: Math.round(rating), window: this.config.queueBaseWindow });
        this.ticker = this.clock.setInterval(() => this.tick(), 1000);
    }

    async listen(ticket) {
        const w = this.waiting;
        this.unsubscribe?.();
        w.ticket = ticket;
        w.goneSince = null;
        const channel = foundChannel(w.playerId, ticket);
        this.unsubscribe = () => this.presence.unsubscribe(channel);
        await this.presence.subscribe(channel, (found) => this.found(found));
    }

    async tick() {
        const w = this.waiting;
        if (!w) return;
        const state = await this.queue.refresh(w.playerId, w.ticket).catch(() => 'held');
        if (this.waiting !== w) return;
        if (state === 'replaced') {
            // The player waits from a newer connection now.
            this.waiting = null;
            this.send(w.client, { t: 'superseded' });
            w.client.leave(4000);
            return;
        }
        if (state === 'gone') {
            // Paired, but the match never came (its room could not be made): back in the queue,
            // with the wait kept, once the match would have been here.
            w.goneSince ??= Date.now();
            if (Date.now() - w.goneSince > 5000) {
                const { ticket } = await this.queue.join(w.playerId, w.name, w.rating, w.since);
                if (this.waiting === w) await this.listen(ticket);
            }
        }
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
