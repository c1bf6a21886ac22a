// What rides on the lobby's WebSocket besides Colyseus's own framing: every room message is a
// Colyseus ROOM_DATA_BYTES frame (byte 17, then the channel as one byte, then the payload).
export const Channel = Object.freeze({
    GAME: 0,       // the game's own messages (wire.js), relayed unchanged
    LOBBY: 1,      // UTF-8 JSON objects with a "t" naming them, both ways
    RECORDING: 2,  // a piece of the player's recording of the match, client to room
});

// Colyseus's first byte of a frame.
export const Frame = Object.freeze({ JOIN_ROOM: 10, ERROR: 11, LEAVE_ROOM: 12, ROOM_DATA: 13, ROOM_DATA_BYTES: 17 });

export const MAX_LOBBY_MESSAGE_BYTES = 1024;

export function lobbyBytes(message) {
    return new Uint8Array(Buffer.from(JSON.stringify(message), 'utf8'));
}

/// The JSON object in `bytes`, or null when it is not one.
export function readLobby(bytes) {
    if (bytes.length > MAX_LOBBY_MESSAGE_BYTES) return null;
    try {
        const value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
        return value && typeof value === 'object' && !Array.isArray(value) && typeof value.t === 'string' ? value : null;
    } catch {
        return null;
    }
}
