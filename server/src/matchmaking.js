// Quick match: a queue of tickets in Redis (rating, when the player joined, when its room last
// saw it) and a matcher that pairs them. Every lobby process runs the matcher; a lock in Redis
// lets one pass run at a time, so two processes never pair the same ticket, and players who
// reached different processes meet in the one queue.
import { randomBytes } from 'node:crypto';

export const QUEUE_KEY = 'lobby:queue';
const LOCK_KEY = 'lobby:matcher';
export const ticketKey = (playerId) => `lobby:ticket:${playerId}`;
export const foundChannel = (playerId, ticketId) => `lobby:found:${playerId}:${ticketId}`;
// A ticket whose room has not refreshed it for this long belongs to a process that is gone.
export const STALE_TICKET_MS = 5000;

/// The rating distance a ticket accepts after waiting `waitedMs`: the base, widening evenly to
/// the maximum over the widening time.
export function ratingWindow(waitedMs, { queueBaseWindow, queueMaxWindow, queueWidenSeconds }) {
    const share = Math.min(1, Math.max(0, waitedMs / (queueWidenSeconds * 1000)));
    return queueBaseWindow + (queueMaxWindow - queueBaseWindow) * share;
}

/// Pairs of tickets ({ playerId, rating, since }) that may play now: each pair is within both
/// players' windows. The longest-waiting ticket chooses first, and takes the nearest rating.
export function pairTickets(tickets, now, config) {
    const byRating = [...tickets].sort((a, b) => a.rating - b.rating || a.since - b.since);
    const index = new Map(byRating.map((t, i) => [t, i]));
    const windowOf = (t) => ratingWindow(now - t.since, config);
    const taken = new Set();
    const pairs = [];
    for (const a of [...tickets].sort((x, y) => x.since - y.since)) {
        if (taken.has(a)) continue;
        const reach = windowOf(a);
        let best = null;
        const consider = (b) => {
            if (taken.has(b) || b.playerId === a.playerId) return;
            const distance = Math.abs(b.rating - a.rating);
            if (distance > windowOf(b)) return;
            if (!best || distance < Math.abs(best.rating - a.rating) ||
                (distance === Math.abs(best.rating - a.rating) && b.since < best.since))
                best = b;
        };
        const i = index.get(a);
        for (let j = i - 1; j >= 0 && a.rating - byRating[j].rating <= reach; --j) consider(byRating[j]);
        for (let j = i + 1; j < byRating.length && byRating[j].rating - a.rating <= reach; ++j) consider(byRating[j]);
        if (best) {
            taken.add(a);
            taken.add(best);
            pairs.push(a.since <= best.since ? [a, best] : [best, a]);
        }
    }
    return pairs;
}

// Both tickets leave the queue only if both are still there, as the matcher read them.
const CLAIM_PAIR = `
for i = 1, 2 do
  if redis.call('HGET', KEYS[i], 'ticket') ~= ARGV[i] then return 0 end
end
for i = 1, 2 do
  redis.call('DEL', KEYS[i])
  redis.call('ZREM', KEYS[3], ARGV[i + 2])
end
return 1`;

// A ticket leaves only if it is still the one its room put there.
const REMOVE_TICKET = `
if redis.call('HGET', KEYS[1], 'ticket') == ARGV[1] then
  redis.call('DEL', KEYS[1])
  redis.call('ZREM', KEYS[2], ARGV[2])
  return 1
end
return 0`;

const RELEASE_LOCK = `
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0`;

export class Queue {
    constructor(redis) {
        this.redis = redis;
        redis.defineCommand('lobbyClaimPair', { numberOfKeys: 3, lua: CLAIM_PAIR });
        redis.defineCommand('lobbyRemoveTicket', { numberOfKeys: 2, lua: REMOVE_TICKET });
        redis.defineCommand('lobbyReleaseLock', { numberOfKeys: 1, lua: RELEASE_LOCK });
    }

    /// Puts the player in the queue (a ticket there before is replaced) and returns the ticket;
    /// `since` keeps the wait of a player put back in the queue.
    async join(playerId, name, rating, since = Date.now()) {
        const ticket = randomBytes(9).toString('base64url');
        const now = since;
        await this.redis.multi()
            .hset(ticketKey(playerId), 'ticket', ticket, 'name', name, 'rating', rating, 'since', now, 'seen', Date.now())
            .pexpire(ticketKey(playerId), STALE_TICKET_MS * 4)
            .zadd(QUEUE_KEY, rating, playerId)
            .exec();
        return { ticket, since: now };
    }

    /// The ticket's room still holds its player: "held", or "replaced" (the player queued again
    /// elsewhere) or "gone" (the matcher took it).
    async refresh(playerId, ticket) {
        const key = ticketKey(playerId);
        const current = await this.redis.hget(key, 'ticket');
        if (current === null) return 'gone';
        if (current !== ticket) return 'replaced';
        await this.redis.multi().hset(key, 'seen', Date.now()).pexpire(key, STALE_TICKET_MS * 4).exec();
        return 'held';
    }

    leave(playerId, ticket) {
        return this.redis.lobbyRemoveTicket(ticketKey(playerId), QUEUE_KEY, ticket, playerId);
    }

    async tickets() {
        const members = await this.redis.zrange(QUEUE_KEY, 0, -1);
        if (members.length === 0) return [];
        const pipeline = this.redis.pipeline();
        for (const id of members) pipeline.hgetall(ticketKey(id));
        const results = await pipeline.exec();
        return members.map((playerId, i) => {
            const h = results[i][1] || {};
            return { playerId, ticket: h.ticket, name: h.name, rating: Number(h.rating), since: Number(h.since), seen: Number(h.seen) };
        });
    }

    claim(a, b) {
        return this.redis.lobbyClaimPair(ticketKey(a.playerId), ticketKey(b.playerId), QUEUE_KEY, a.ticket, b.ticket,
                                         a.playerId, b.playerId);
    }

    /// Runs `pass` while this process holds the matcher's lock; false when another holds it.
    async whileLocked(holdMs, pass) {
        const token = randomBytes(9).toString('base64url');
        if ((await this.redis.set(LOCK_KEY, token, 'PX', holdMs, 'NX')) !== 'OK') return false;
        try {
            await pass();
        } finally {
            await this.redis.lobbyReleaseLock(LOCK_KEY, token);
        }
        return true;
    }
}

/// One pass of the matcher: drops tickets whose rooms are gone and starts a match for every
/// pair. `startMatch(a, b)` makes the room and tells both players.
export async function matchPass(queue, config, startMatch, now = Date.now()) {
    const all = await queue.tickets();
    const live = [];
    for (const t of all) {
        if (!t.ticket) {
            await queue.redis.zrem(QUEUE_KEY, t.playerId);  // its ticket expired
        } else if (now - t.seen > STALE_TICKET_MS) {
            await queue.leave(t.playerId, t.ticket);
        } else {
            live.push(t);
        }
    }
    for (const [a, b] of pairTickets(live, now, config)) {
        if (await queue.claim(a, b)) await startMatch(a, b);
    }
}
