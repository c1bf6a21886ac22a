// The frames a client may send a lobby room, checked before Colyseus or the room reads them:
// its join acknowledgement, its leave, and room data on one of our channels, at a bounded
// rate. Anything else is dropped and counted; past the limit the sender is disconnected. A
// frame that fails to read never reaches the process's event loop as an exception.
import { Room } from '@colyseus/core';

import { Channel, Frame } from '../channels.js';
import { log } from '../log.js';

export const CLOSE_ABUSE = 4002;  // Colyseus's "closed with an error"

export class Bucket {
    constructor(burst, perSecond, now = Date.now()) {
        this.burst = burst;
        this.perSecond = perSecond;
        this.tokens = burst;
        this.at = now;
    }
    take(now = Date.now()) {
        this.tokens = Math.min(this.burst, this.tokens + ((now - this.at) / 1000) * this.perSecond);
        this.at = now;
        if (this.tokens < 1) return false;
        this.tokens -= 1;
        return true;
    }
}

export class GuardedRoom extends Room {
    /// Called with (client, channel, payload) for every frame that passed; payload is a view.
    onChannel(_client, _channel, _payload) {}

    /// Set up for each client before it can send (onJoin of subclasses calls it).
    guard(client) {
        client.userData = client.userData || {};
        client.userData.bucket = new Bucket(this.config.messageBurst, this.config.messagesPerSecond);
        client.userData.violations = 0;
    }

    violation(client, what) {
        const data = client.userData;
        if (!data || data.kicked) return;
        data.violations = (data.violations || 0) + 1;
        if (data.violations >= this.config.maxViolations) {
            data.kicked = true;
            log.warn(`room ${this.roomId}: disconnecting session ${client.sessionId} after ${data.violations} bad messages (last: ${what})`);
            client.leave(CLOSE_ABUSE, 'too many bad messages');
        }
    }

    _onMessage(client, buffer) {
        try {
            if (!(buffer instanceof Uint8Array) || buffer.length === 0) return this.violation(client, 'empty frame');
            const code = buffer[0];
            if ((code === Frame.JOIN_ROOM || code === Frame.LEAVE_ROOM) && buffer.length === 1)
                return super._onMessage(client, buffer);
            if (!client.userData?.bucket) return;  // not joined yet: Colyseus drops it too
            if (!client.userData.bucket.take()) return this.violation(client, 'flood');
            if (code !== Frame.ROOM_DATA_BYTES || buffer.length < 2 || buffer[1] > Channel.RECORDING)
                return this.violation(client, 'not a lobby frame');
            this.onChannel(client, buffer[1], buffer.subarray(2));
        } catch (e) {
            log.error(`room ${this.roomId}: a message from session ${client.sessionId} failed: ${e.stack || e}`);
            this.violation(client, 'failed');
        }
    }
}
